// The spssio service: the SPSS system-file writing calls the export needs, over ReadStat.
#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

struct readstat_writer_s;
struct readstat_variable_s;
struct readstat_label_set_s;

namespace platform::spssio {

// Every call returns the library's result code: 0 is success.
inline constexpr int kOk = 0;

// One .sav file: variables with their labels, formats, missing values and value
// labels first, then Begin with the number of cases, then each case. Texts are
// UTF-8 (the file says so); the bytes go to the sink, which returns false when it
// cannot take them. A string wider than 255 bytes is stored in segments, each a
// variable of the file's own with a short name of its own: the file's dictionary
// is held back until it is whole, so that no segment repeats another's name.
class Writer
{
public:
    using Sink = std::function<bool(const char* data, std::size_t len)>;

    explicit Writer(Sink sink);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // A string variable of `width` bytes, or a number; its number, or -1.
    int AddVariable(const QByteArray& name, bool bString, int width);
    void SetLabel(int var, const QByteArray& label);
    // An SPSS format such as "F8.2", "DATE11", "A20".
    void SetFormat(int var, const QByteArray& format);
    int AddMissingValue(int var, double value);
    int AddMissingRange(int var, double lo, double hi);
    int AddMissingString(int var, const QByteArray& value);
    // Adds a label to the variable's own set of value labels (made with the first).
    int AddValueLabel(int var, double value, const QByteArray& label);

    int Begin(long rows);
    // Whether the file can carry the variable (its name above all); ask after Begin.
    int Validate(int var);
    int BeginRow();
    int InsertNumber(int var, double value);
    int InsertSystemMissing(int var);
    int InsertString(int var, const QByteArray& value);
    // The same from a text ended by a zero byte.
    int InsertString(int var, const char* value);
    int EndRow();
    // Where a variable lies in a case, once the first case is begun: its offset
    // and its bytes; false for a variable the file does not have.
    bool Slot(int var, std::size_t& offset, std::size_t& bytes) const;
    // Ends a case whose bytes the caller laid out whole, in the file's layout
    // (see Slot): ReadStat counts the case, and these bytes go to the sink in
    // place of its own row. Fails when the case is not of the row's length.
    int EndRowWith(const char* row, std::size_t len);
    // Ends the file; fails when fewer cases were written than Begin announced.
    int End();

    // The library's words for a result code.
    static QString ErrorText(int code);
    // Codes our own checks use.
    static int OutOfMemory();
    static int OpenError();
    static int WriteError();

    // ReadStat's data writer hands its bytes here, on their way to the sink.
    bool Take(const char* data, std::size_t len);

private:
    readstat_variable_s* Variable(int var) const
    {
        return var >= 0 && static_cast<std::size_t>(var) < m_vars.size()
            ? m_vars[static_cast<std::size_t>(var)]
            : nullptr;
    }
    // Sends the dictionary held back, its segment names set apart when it is whole.
    bool Release(bool bWhole);

    Sink m_sink;
    // The dictionary's bytes until its last record arrives; m_scan is where the
    // next record not yet seen whole begins.
    QByteArray m_pending;
    qsizetype m_scan = 0;
    bool m_bDictionaryPassed = false;
    readstat_writer_s* m_writer = nullptr;
    std::vector<readstat_variable_s*> m_vars;
    std::vector<readstat_label_set_s*> m_sets;
    // The case EndRowWith hands over, while ReadStat passes its row on.
    const char* m_pOwnRow = nullptr;
    std::size_t m_nOwnRow = 0;
    bool m_bOwnRow = false;
    // ReadStat keeps a string missing value by its address, so its bytes live here.
    std::deque<QByteArray> m_missingStrings;
};

} // namespace platform::spssio
