// The spssio service: a thin layer over ReadStat's .sav writer, so nothing above the platform calls it.
#include "platform/SpssIo.h"

#include <readstat.h>

namespace platform::spssio {

namespace {

ssize_t WriteBytes(const void* data, size_t len, void* ctx)
{
    const auto* sink = static_cast<const Writer::Sink*>(ctx);
    // A short count, not -1: ReadStat compares the count with the length unsigned,
    // where -1 would read as everything written.
    return (*sink)(static_cast<const char*>(data), len) ? static_cast<ssize_t>(len) : 0;
}

} // namespace

Writer::Writer(Sink sink)
    : m_sink(std::move(sink))
    , m_writer(readstat_writer_init())
{
    if (m_writer)
        readstat_set_data_writer(m_writer, &WriteBytes);
}

Writer::~Writer()
{
    if (m_writer)
        readstat_writer_free(m_writer);
}

QString Writer::ErrorText(int code)
{
    return QString::fromUtf8(readstat_error_message(static_cast<readstat_error_t>(code)));
}

int Writer::OutOfMemory()
{
    return READSTAT_ERROR_MALLOC;
}

int Writer::OpenError()
{
    return READSTAT_ERROR_OPEN;
}

int Writer::WriteError()
{
    return READSTAT_ERROR_WRITE;
}

readstat_variable_s* Writer::Variable(int var) const
{
    return var >= 0 && static_cast<std::size_t>(var) < m_vars.size() ? m_vars[static_cast<std::size_t>(var)]
                                                                     : nullptr;
}

int Writer::AddVariable(const QByteArray& name, bool bString, int width)
{
    if (!m_writer)
        return -1;
    readstat_variable_t* variable = readstat_add_variable(m_writer, name.constData(),
        bString ? READSTAT_TYPE_STRING : READSTAT_TYPE_DOUBLE, bString ? static_cast<size_t>(width) : 0);
    if (!variable)
        return -1;
    m_vars.push_back(variable);
    m_sets.push_back(nullptr);
    return static_cast<int>(m_vars.size()) - 1;
}

void Writer::SetLabel(int var, const QByteArray& label)
{
    if (readstat_variable_t* variable = Variable(var))
        readstat_variable_set_label(variable, label.constData());
}

void Writer::SetFormat(int var, const QByteArray& format)
{
    if (readstat_variable_t* variable = Variable(var))
        readstat_variable_set_format(variable, format.constData());
}

int Writer::AddMissingValue(int var, double value)
{
    readstat_variable_t* variable = Variable(var);
    return variable ? readstat_variable_add_missing_double_value(variable, value) : READSTAT_ERROR_MALLOC;
}

int Writer::AddMissingRange(int var, double lo, double hi)
{
    readstat_variable_t* variable = Variable(var);
    return variable ? readstat_variable_add_missing_double_range(variable, lo, hi) : READSTAT_ERROR_MALLOC;
}

int Writer::AddMissingString(int var, const QByteArray& value)
{
    readstat_variable_t* variable = Variable(var);
    if (!variable)
        return READSTAT_ERROR_MALLOC;
    m_missingStrings.push_back(value);
    m_missingStrings.back().detach();
    return readstat_variable_add_missing_string_value(variable, m_missingStrings.back().constData());
}

int Writer::AddValueLabel(int var, double value, const QByteArray& label)
{
    readstat_variable_t* variable = Variable(var);
    if (!variable)
        return READSTAT_ERROR_MALLOC;
    readstat_label_set_t*& set = m_sets[static_cast<std::size_t>(var)];
    if (!set) {
        const QByteArray name = QByteArray("labels") + QByteArray::number(var + 1);
        set = readstat_add_label_set(m_writer, READSTAT_TYPE_DOUBLE, name.constData());
        if (!set)
            return READSTAT_ERROR_MALLOC;
        readstat_variable_set_label_set(variable, set);
    }
    readstat_label_double_value(set, value, label.constData());
    return READSTAT_OK;
}

int Writer::Begin(long rows)
{
    if (!m_writer)
        return READSTAT_ERROR_MALLOC;
    return readstat_begin_writing_sav(m_writer, &m_sink, rows);
}

int Writer::Validate(int var)
{
    readstat_variable_t* variable = Variable(var);
    return variable ? readstat_validate_variable(m_writer, variable) : READSTAT_ERROR_MALLOC;
}

int Writer::BeginRow()
{
    return readstat_begin_row(m_writer);
}

int Writer::InsertNumber(int var, double value)
{
    return readstat_insert_double_value(m_writer, Variable(var), value);
}

int Writer::InsertSystemMissing(int var)
{
    return readstat_insert_missing_value(m_writer, Variable(var));
}

int Writer::InsertString(int var, const QByteArray& value)
{
    return readstat_insert_string_value(m_writer, Variable(var), value.constData());
}

int Writer::EndRow()
{
    return readstat_end_row(m_writer);
}

int Writer::End()
{
    return readstat_end_writing(m_writer);
}

} // namespace platform::spssio
