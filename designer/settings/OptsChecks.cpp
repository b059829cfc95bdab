// The option sheets' field checks and the plain ones used until the element pages' are installed.
#include "designer/settings/OptsChecks.h"

#include "designer/model/TextTools.h"

namespace {

// Stands for an empty limit: PlainLimit stores it, and PlainRange and limitText read it as no
// limit.
constexpr LONG kNoLimit = 2147483646;

COptsRefusal Refusal(const QString& str, int iFocus = -1)
{
    return COptsRefusal { str, iFocus };
}

// A limit as its day or second number; empty is none.
COptsRefusal PlainLimit(QString& str, LONG& l)
{
    // The caller's string is trimmed in place, so the field shows the trimmed text.
    str = str.trimmed();
    if (str.isEmpty()) {
        l = kNoLimit;
        return {};
    }
    bool bOk = false;
    // A non-number is refused, and l is then left at the 0 that toInt returns.
    l = str.toInt(&bOk);
    return bOk ? COptsRefusal {} : Refusal(QStringLiteral("Enter a number."));
}

COptsRefusal PlainRange(LONG l1, LONG l2)
{
    // Either side empty passes; otherwise the first must be strictly lower, so 5 and 5 are
    // refused.
    if (l1 == kNoLimit || l2 == kNoLimit || l1 < l2)
        return {};
    return Refusal(QStringLiteral("The earliest value must come before the latest."));
}

COptsChecks& Installed()
{
    // Built from the plain set on first use; SetOptsChecks overwrites this one copy, so every
    // caller of OptsChecks sees the change.
    static COptsChecks checks = PlainOptsChecks();
    return checks;
}

} // namespace

COptsChecks PlainOptsChecks()
{
    COptsChecks c;
    c.prefix = [](QString& str) {
        str = str.trimmed();
        for (const QChar ch : str) {
            if (!ch.isLetterOrNumber() && ch != QLatin1Char('_'))
                return Refusal(QStringLiteral("The prefix may hold only letters, digits and underscores."));
        }
        return COptsRefusal {};
    };
    c.varForm = [](QString& str) {
        str = str.trimmed();
        // VarForm returns 0 for a form it accepts and otherwise the number of its message.
        const UINT nId = VarForm(str, true);
        return nId == 0 ? COptsRefusal {} : Refusal(VarFormMessage(nId));
    };
    c.codeForm = [](QString& str) {
        str = str.trimmed();
        if (str.isEmpty())
            return Refusal(QStringLiteral("Enter a code pattern."));
        for (const QChar ch : str) {
            if (!ch.isDigit() && ch != QLatin1Char('.'))
                return Refusal(QStringLiteral("A code pattern may hold only digits and periods."));
        }
        return COptsRefusal {};
    };
    c.exclusive = [](LONG l1, LONG l2) {
        return l1 == l2 ? Refusal(QStringLiteral("The two codes must differ.")) : COptsRefusal {};
    };
    c.date = [](QString& str, LONG& l, int, int) { return PlainLimit(str, l); };
    c.dateRange = PlainRange;
    c.time = [](QString& str, LONG& l) { return PlainLimit(str, l); };
    c.timeRange = PlainRange;
    c.spanComponents = [](const std::array<bool, 7>& checked) {
        int n = 0;
        for (int i = 0; i < 7; ++i) {
            // The refusal focuses the fourth checked box: with boxes 0, 2, 4 and 5 checked it
            // points at 5; none checked points at box 0.
            if (checked[static_cast<size_t>(i)] && ++n > 3)
                return Refusal(QStringLiteral("Check at most three components."), i);
        }
        return n == 0 ? Refusal(QStringLiteral("Check at least one component."), 0) : COptsRefusal {};
    };
    // The plain set accepts any span units.
    c.spanUnits = [](int, LONG, LONG, int, int) { return COptsRefusal {}; };
    c.calcMax = [](QString& str, LONG& lMax, LONG lMin) {
        str = str.trimmed();
        bool bOk = false;
        const LONG l = str.toInt(&bOk);
        if (!bOk)
            return Refusal(QStringLiteral("Please enter an integer."));
        if (l < lMin)
            return Refusal(QStringLiteral("The upper limit may not be below the lower limit."));
        // lMax is written only when the value passes, so a refused entry leaves the old maximum in
        // place.
        lMax = l;
        return COptsRefusal {};
    };
    // The empty-limit value shows as an empty field; any other value shows as its number.
    c.limitText = [](LONG l, bool) { return l == kNoLimit ? QString() : QString::number(l); };
    return c;
}

const COptsChecks& OptsChecks()
{
    return Installed();
}

void SetOptsChecks(const COptsChecks& checks)
{
    Installed() = checks;
}
