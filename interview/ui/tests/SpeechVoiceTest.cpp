// CSpeechVoice (text preparation, voice choice, end events), the voice table and the voice list dialog.
#include "interview/ui/SpeechVoice.h"
#include "interview/ui/SpeechStrings.h"
#include "interview/ui/VoiceTable.h"
#include "interview/ui/ZaiVoiceList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTreeWidget>

// Tests the speech wrapper over a fake engine, and in two tests over the installed one. They cover
// how text is prepared for markup, how voices are matched and chosen, which error text each
// failing call leaves, and how end-of-speech events reach a receiving object. FakeSpeech builds a
// wrapper whose engine is a fake preloaded with four sample voices and kept reachable through a
// raw pointer, so tests can set failure flags and read what was spoken or selected. MessageSink
// stands in for the screen that receives end events: it counts them and checks that they arrive on
// the GUI thread. The voice table and the voice list dialog are checked over the same sample list,
// and PrintTo lets gtest print QString values in failure output.
void PrintTo(const QString& str, std::ostream* pOut)
{
    *pOut << '"' << str.toStdString() << '"';
}

// Qt Multimedia keeps the PulseAudio context of a failed connection to the
// end of the process; that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer reads this string at start-up as its suppression rules, one per line; a leak
    // whose stack passes through the named shared library is not reported.
    return "leak:libpulse.so\n";
}

namespace {

using platform::speech::FakeVoice;
using platform::speech::VoiceEntry;

// What a lone angle bracket becomes for voices without math markup; the trailing space is part of
// the replacement, which is why the expected rows show two spaces around it.
const QString kLess = QStringLiteral("&lt; ");
const QString kGreater = QStringLiteral("&gt; ");
// The replacements chosen once a voice with the vendor text of the second and third sample entries
// is selected, as in NaturalVoiceMathMarkup.
const QString kAttLess = QStringLiteral("<say-as type=\"ATT_Math\"> < </say-as>");
const QString kAttGreater = QStringLiteral("<say-as type=\"ATT_Math\"> > </say-as>");

// Each entry is name, engine id, language, vendor; SelectVoice matches on name and vendor but
// hands the engine the id, so selecting the second entry sets "crystal16". The last entry gives
// its language as a tag rather than an id.
QList<VoiceEntry> SampleVoices()
{
    return {
        { QStringLiteral("Mary"), QStringLiteral("mary"), QStringLiteral("409"),
            QStringLiteral("Microsoft") },
        { QStringLiteral("Crystal"), QStringLiteral("crystal16"), QStringLiteral("409"),
            QStringLiteral("AT&T Labs") },
        { QStringLiteral("Reiner"), QStringLiteral("reiner"), QStringLiteral("407;9"),
            QStringLiteral("AT&T Labs") },
        { QStringLiteral("Pierre"), QStringLiteral("pierre"), QStringLiteral("fr-fr"),
            QStringLiteral("eSpeak NG") },
    };
}

// A voice over a fake engine whose default is Mary.
struct FakeSpeech
{
    FakeSpeech()
    {
        auto pFake = std::make_unique<FakeVoice>();
        pFake->m_aVoices = SampleVoices();
        // The first entry is made current, which is what GetDefaultVoiceName later reports and
        // what every failed selection falls back to.
        pFake->m_current = pFake->m_aVoices.front();
        // The pointer is taken before the move so the test can still reach the fake once the voice
        // holds it.
        fake = pFake.get();
        EXPECT_TRUE(voice.Create(std::move(pFake)));
    }
    CSpeechVoice voice;
    FakeVoice* fake = nullptr;
};

// Records the private messages it is sent and the thread they arrive on.
class MessageSink : public QObject
{
public:
    bool event(QEvent* pEvent) override
    {
        // Only end events are counted and consumed; anything else goes to the normal QObject
        // handling.
        if (pEvent->type() == QEvent::Type(CSpeechVoice::WM_SPEECH_END)) {
            ++nEnds;
            // Sticky: a single end delivered off the GUI thread leaves it false for good.
            bGuiThread = bGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            return true;
        }
        return QObject::event(pEvent);
    }
    bool WaitFor(int nWanted, int nMs)
    {
        // Polls in rounds of about 10 ms, so at most nMs/10 rounds: WaitFor(2, 200) allows 20
        // rounds and stops early once enough ends have come.
        for (int i = 0; i < nMs / 10 && nEnds < nWanted; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return nEnds >= nWanted;
    }
    int nEnds = 0;
    bool bGuiThread = true;
};

// One PrepareText case: the input, whether the natural-voice entry is selected first, the prepared
// text and the bracket positions replaced.
struct PrepareRow
{
    const char* name;
    QString text;
    bool bNaturalVoice;
    QString expected;
    QList<qsizetype> replaced; // positions in the original, last first
};

class PrepareTextTest : public ::testing::TestWithParam<PrepareRow>
{
};

TEST_P(PrepareTextTest, KeepsTagPairsAndReplacesTheRest)
{
    const PrepareRow& row = GetParam();
    FakeSpeech speech;
    // The voice has to be selected before ChooseMarkup, which picks the replacements for the voice
    // current at that moment.
    if (row.bNaturalVoice) {
        ASSERT_TRUE(speech.voice.SelectVoice(QStringLiteral("AT&T Labs"), QStringLiteral("Crystal")));
    }
    speech.voice.ChooseMarkup();
    EXPECT_EQ(speech.voice.PrepareText(row.text), row.expected);
    EXPECT_EQ(speech.voice.GetReplacedPositions(), row.replaced);

    // What reaches the engine: markup exactly when "<" or ">" was in the text.
    ASSERT_TRUE(speech.voice.Speak(row.text));
    ASSERT_EQ(speech.fake->m_aSpoken.size(), 1);
    // HasMarkup decides per text, not per voice: PlainTextUntouched has no bracket, so the engine
    // gets "Tom & Jerry" as plain text even though PrepareText escaped the ampersand.
    const bool bMarkup = CSpeechVoice::HasMarkup(row.text);
    EXPECT_EQ(speech.fake->m_aSpoken[0].bMarkup, bMarkup);
    EXPECT_EQ(speech.fake->m_aSpoken[0].text, bMarkup ? row.expected : row.text);
}

// Escaped once, up front, so the fill's own brackets and ampersand arrive as entities and
// PrepareText must keep them as text inside the tag pair.
const QString kFill = CSpeechVoice::EscapeText(QStringLiteral("Tom & <Jerry>"));

// In "x > y < z" the '>' sits at 2 and the '<' at 6, listed 6 then 2, last first. In "<a <b> c"
// the '<' at 0 meets another '<' before any '>', so it alone is replaced. In "<a <b> c> >" the
// pair from 0 to 8 is kept whole and only the '>' at 10 is replaced. Ampersands are escaped but
// never listed.
INSTANTIATE_TEST_SUITE_P(Rows, PrepareTextTest,
    ::testing::Values(PrepareRow { "LoneLessThan", QStringLiteral("Is 3 < 4?"), false,
                          QStringLiteral("Is 3 ") + kLess + " 4?", { 5 } },
        PrepareRow {
            "TagPairKept", QStringLiteral("<emph>x</emph>"), false, QStringLiteral("<emph>x</emph>"), {} },
        PrepareRow { "ReplacedFromTheEnd", QStringLiteral("x > y < z"), false,
            QStringLiteral("x ") + kGreater + " y " + kLess + " z", { 6, 2 } },
        PrepareRow { "OpenLessBeforeAPair", QStringLiteral("<a <b> c"), false, kLess + "a <b> c", { 0 } },
        PrepareRow { "NestedPairKept", QStringLiteral("<a <b> c> >"), false,
            QStringLiteral("<a <b> c> ") + kGreater, { 10 } },
        PrepareRow { "NaturalVoiceMathMarkup", QStringLiteral("2 > 1 < 3"), true,
            QStringLiteral("2 ") + kAttGreater + " 1 " + kAttLess + " 3", { 6, 2 } },
        PrepareRow { "OtherVoicesEntities", QStringLiteral("1 < 2"), false,
            QStringLiteral("1 ") + kLess + " 2", { 2 } },
        PrepareRow { "BareAmpersandEscaped", QStringLiteral("AT&T <emph>now</emph>"), false,
            QStringLiteral("AT&amp;T <emph>now</emph>"), {} },
        PrepareRow { "EntitiesKept", QStringLiteral("<b>&lt; &amp; &#60; &#x3C; & ;</b>"), false,
            QStringLiteral("<b>&lt; &amp; &#60; &#x3C; &amp; ;</b>"), {} },
        PrepareRow { "AmpersandAfterLoneLess", QStringLiteral("a < b & c"), false,
            QStringLiteral("a ") + kLess + " b &amp; c", { 2 } },
        PrepareRow { "EscapedFillStaysText", QStringLiteral("<emph>") + kFill + "</emph>", false,
            QStringLiteral("<emph>Tom &amp; &lt;Jerry&gt;</emph>"), {} },
        PrepareRow { "PlainTextUntouched", QStringLiteral("Tom & Jerry"), false,
            QStringLiteral("Tom &amp; Jerry"), {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpeechVoice, EscapeTextTurnsEveryMarkupCharacterIntoAnEntity)
{
    // Unlike PrepareText, EscapeText keeps no existing entity: an "&amp;" in the input is escaped
    // again.
    EXPECT_EQ(CSpeechVoice::EscapeText(QStringLiteral("a&b<c>d")), QStringLiteral("a&amp;b&lt;c&gt;d"));
    EXPECT_EQ(CSpeechVoice::EscapeText(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
}

TEST(SpeechVoice, SelectVoiceMatchesNameAndVendorAndReportsWhatFails)
{
    FakeSpeech speech;
    EXPECT_EQ(speech.voice.GetDefaultVoiceName(), QStringLiteral("Mary"));
    // An empty vendor and name ask for nothing: the call succeeds without any voice being set on
    // the engine.
    EXPECT_TRUE(speech.voice.SelectVoice(QString(), QString()));
    EXPECT_TRUE(speech.fake->m_aSetVoice.isEmpty());

    EXPECT_FALSE(speech.voice.SelectVoice(QString(), QStringLiteral("Nobody")));
    EXPECT_EQ(
        speech.voice.GetErrorText(), QStringLiteral("Unable to find Nobody.  Using default voice Mary."));
    // The name exists, but only under another vendor, so the lookup fails with the same message as
    // an unknown name.
    EXPECT_FALSE(speech.voice.SelectVoice(QStringLiteral("Microsoft"), QStringLiteral("Crystal")));
    EXPECT_EQ(
        speech.voice.GetErrorText(), QStringLiteral("Unable to find Crystal.  Using default voice Mary."));
    EXPECT_TRUE(speech.fake->m_aSetVoice.isEmpty());

    // With the fake refusing to set a voice, the name is found but the call still fails and the
    // current voice stays the default.
    speech.fake->m_bFailSetVoice = true;
    EXPECT_FALSE(speech.voice.SelectVoice(QString(), QStringLiteral("crystal")));
    EXPECT_EQ(speech.voice.GetErrorText(),
        QStringLiteral("Unable to use crystal as voice.  Using default voice Mary."));
    EXPECT_EQ(speech.voice.GetVoiceName(), QStringLiteral("Mary"));

    speech.fake->m_bFailSetVoice = false;
    // Vendor and name compare without regard to case, and the engine receives the entry's id
    // rather than its name.
    EXPECT_TRUE(speech.voice.SelectVoice(QStringLiteral("at&t labs"), QStringLiteral("CRYSTAL")));
    EXPECT_EQ(speech.fake->m_aSetVoice.last(), QStringLiteral("crystal16"));
    EXPECT_EQ(speech.voice.GetVoiceName(), QStringLiteral("Crystal"));
    speech.voice.ChooseMarkup();
    EXPECT_EQ(speech.voice.GetLessThan(), kAttLess);
    EXPECT_EQ(speech.voice.GetGreaterThan(), kAttGreater);

    EXPECT_TRUE(speech.voice.SelectVoice(QString(), QStringLiteral("Pierre")));
    speech.voice.ChooseMarkup();
    EXPECT_EQ(speech.voice.GetLessThan(), kLess);
}

TEST(SpeechVoice, EveryCallWithoutAVoiceGivesItsMessage)
{
    // Never created, so each call fails, and each leaves its own error text.
    CSpeechVoice voice;
    MessageSink sink;
    EXPECT_FALSE(voice.Speak(QStringLiteral("x")));
    EXPECT_EQ(voice.GetErrorText(), SpeechString(IDS_TTS_NOT_INITIALIZED));
    EXPECT_FALSE(voice.Stop());
    EXPECT_EQ(voice.GetErrorText(), QStringLiteral("Unable to stop talking."));
    EXPECT_FALSE(voice.IsSpeaking());
    EXPECT_EQ(voice.GetErrorText(), QStringLiteral("Unable to retrieve status of voice."));
    EXPECT_FALSE(voice.SetNotifyWindow(nullptr));
    EXPECT_EQ(voice.GetErrorText(), QStringLiteral("Callback window undefined."));
    EXPECT_FALSE(voice.SetNotifyWindow(&sink));
    EXPECT_EQ(voice.GetErrorText(), QStringLiteral("Unable to detect end of speech events."));
    EXPECT_FALSE(voice.SelectVoice(QString(), QStringLiteral("Mary")));
    EXPECT_EQ(voice.GetErrorText(), QStringLiteral("Text-to-speech has not been initialized."));

    FakeSpeech speech;
    QThread other;
    MessageSink elsewhere;
    // A receiver living on another thread is refused even once the voice exists.
    elsewhere.moveToThread(&other);
    EXPECT_FALSE(speech.voice.SetNotifyWindow(&elsewhere));
    EXPECT_EQ(speech.voice.GetErrorText(),
        QStringLiteral("Window handle for handling end of speech events is invalid."));
    speech.fake->m_bFailSpeak = true;
    EXPECT_FALSE(speech.voice.Speak(QStringLiteral("x")));
    EXPECT_EQ(speech.voice.GetErrorText(), QStringLiteral("Speak function failed 0x80004005."));
}

TEST(SpeechVoice, EachEndArrivesAsTheScreenMessageAndAPurgedTextStillEnds)
{
    FakeSpeech speech;
    MessageSink sink;
    ASSERT_TRUE(speech.voice.SetNotifyWindow(&sink));
    ASSERT_TRUE(speech.voice.Speak(QStringLiteral("First question.")));
    EXPECT_TRUE(speech.voice.IsSpeaking());
    // Replay: the first text is purged and still reports its end, then the second one ends.
    ASSERT_TRUE(speech.voice.Stop());
    EXPECT_FALSE(speech.voice.IsSpeaking());
    ASSERT_TRUE(speech.voice.Speak(QStringLiteral("First question.")));
    EXPECT_EQ(sink.nEnds, 0);
    ASSERT_TRUE(sink.WaitFor(1, 200));
    speech.fake->EndSpeech();
    ASSERT_TRUE(sink.WaitFor(2, 200));
    EXPECT_TRUE(sink.bGuiThread);
    {
        // A screen that is gone gets nothing.
        MessageSink gone;
        // The receiver is replaced by one destroyed at the end of the block; the later end must
        // reach neither it nor the old sink, so the count stays at 2.
        ASSERT_TRUE(speech.voice.SetNotifyWindow(&gone));
        speech.voice.Speak(QStringLiteral("x"));
    }
    speech.fake->EndSpeech();
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.nEnds, 2);
}

TEST(SpeechVoice, TheInstalledEngineSpeaksMarkupAndEndsOnTheScreen)
{
    CSpeechVoice voice;
    // Needs an installed engine; the error text is printed when Create fails. Its default voice
    // takes entities, not math markup.
    ASSERT_TRUE(voice.Create()) << voice.GetErrorText().toStdString();
    EXPECT_FALSE(voice.GetDefaultVoiceName().isEmpty());
    voice.ChooseMarkup();
    EXPECT_EQ(voice.GetLessThan(), kLess);
    MessageSink sink;
    ASSERT_TRUE(voice.SetNotifyWindow(&sink));
    ASSERT_TRUE(voice.Speak(QStringLiteral("Is <emph>one</emph> < two & three?")));
    // Real speech can take seconds, hence the 20 s limit; afterwards the sample count of the last
    // message must exceed 1000.
    ASSERT_TRUE(sink.WaitFor(1, 20000));
    EXPECT_TRUE(sink.bGuiThread);
    EXPECT_GT(voice.GetVoice()->LastMessageSamples(), 1000);
}

TEST(VoiceTable, FakeListMakesNaturalVoicesOnlyForTheExactVendor)
{
    QList<VoiceEntry> aVoices = SampleVoices();
    aVoices.append({ QStringLiteral("Audrey"), QStringLiteral("audrey"), QStringLiteral("809"),
        QStringLiteral("AT&T Labs") });
    aVoices.append({ QStringLiteral("Lower"), QStringLiteral("lower"), QStringLiteral("409"),
        QStringLiteral("at&t labs") });
    aVoices.append(
        { QStringLiteral("Mei"), QStringLiteral("mei"), QStringLiteral("804"), QStringLiteral("AT&T Labs") });
    CVoiceTable table;
    // Seven entries: the four samples plus three that vary the vendor's case and the language.
    ASSERT_EQ(table.LoadVoices(aVoices), 7);
    EXPECT_TRUE(table.GetErrorText().isEmpty());

    struct Row
    {
        int nAt;
        bool bNatural;
        const char* language;
        const char* locale;
        const char* set;
        const char* description;
    };
    // Natural info is given only for the exact vendor text of entries 1 and 2; entry 5 differs
    // only in case and gets plain info. Entry 6 is natural but has empty locale and phoneme
    // fields, and entry 3's tag fr-fr is stored as 40C.
    const Row rows[] = {
        { 0, false, "409", "", "", "" },
        { 1, true, "409", "en_us", "att_darpabet_english", "DARPA US English" },
        { 2, true, "407;9", "de_de", "att_sampa_german", "SAMPA German" },
        { 3, false, "40C", "", "", "" },
        { 4, true, "809", "en_uk", "att_sampa_english", "SAMPA UK English" },
        { 5, false, "409", "", "", "" },
        { 6, true, "804", "", "", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nAt);
        const CVoiceInfo& info = table.GetAt(row.nAt);
        EXPECT_EQ(info.GetLanguage(), QString::fromLatin1(row.language));
        // The kind of info is told apart by dynamic_cast, so natural info is a subclass of
        // CVoiceInfo.
        const auto* pNatural = dynamic_cast<const CNaturalVoiceInfo*>(&info);
        ASSERT_EQ(pNatural != nullptr, row.bNatural);
        if (pNatural) {
            EXPECT_EQ(pNatural->GetLocaleTag(), QString::fromLatin1(row.locale));
            EXPECT_EQ(pNatural->GetPhonemeSet(), QString::fromLatin1(row.set));
            EXPECT_EQ(pNatural->GetPhonemeSetDescription(), QString::fromLatin1(row.description));
        }
    }
}

TEST(VoiceTable, LanguageTagsBecomeLanguageIds)
{
    // Known tags map to ids with or without a region, an id passes through unchanged and an
    // unknown tag comes back as it is.
    EXPECT_EQ(CVoiceTable::LanguageIdText(QStringLiteral("en-us")), QStringLiteral("409"));
    EXPECT_EQ(CVoiceTable::LanguageIdText(QStringLiteral("de")), QStringLiteral("407"));
    EXPECT_EQ(CVoiceTable::LanguageIdText(QStringLiteral("fr-fr")), QStringLiteral("40C"));
    EXPECT_EQ(CVoiceTable::LanguageIdText(QStringLiteral("40C")), QStringLiteral("40C"));
    EXPECT_EQ(CVoiceTable::LanguageIdText(QStringLiteral("qqq-zz")), QStringLiteral("qqq-zz"));
}

TEST(VoiceTable, NoVoicesGives19107)
{
    CVoiceTable table;
    // An empty list loads nothing and leaves the message shown to the user.
    EXPECT_EQ(table.LoadVoices(QList<VoiceEntry>()), 0);
    EXPECT_EQ(table.GetErrorText(), QStringLiteral("Unable to find any TTS voices on your system."));
}

TEST(VoiceTable, TheInstalledEngineListsItsVoices)
{
    CVoiceTable table;
    // Needs an installed engine; each voice it lists must carry the same vendor text, and at least
    // one must have language 409.
    ASSERT_GT(table.LoadVoices(), 0) << table.GetErrorText().toStdString();
    bool bEnglishUs = false;
    for (int i = 0; i < table.GetCount(); ++i) {
        EXPECT_EQ(table.GetAt(i).GetVendor(), QStringLiteral("eSpeak NG"));
        bEnglishUs = bEnglishUs || table.GetAt(i).GetLanguage() == QLatin1String("409");
    }
    EXPECT_TRUE(bEnglishUs);
}

TEST(ZaiVoiceList, ShowsOneRowPerVoiceUnderItsColumns)
{
    CVoiceTable table;
    // Rows follow table order; the language column shows the converted id, so the last entry's tag
    // appears as 40C.
    ASSERT_EQ(table.LoadVoices(SampleVoices()), 4);
    CZaiVoiceList dlg(table);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Text-to-Speech Voices"));
    QTreeWidget* pList = dlg.GetList();
    ASSERT_EQ(pList->columnCount(), 3);
    EXPECT_EQ(pList->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(pList->headerItem()->text(1), QStringLiteral("Language"));
    EXPECT_EQ(pList->headerItem()->text(2), QStringLiteral("Vendor"));
    ASSERT_EQ(pList->topLevelItemCount(), 4);
    EXPECT_EQ(pList->topLevelItem(1)->text(0), QStringLiteral("Crystal"));
    EXPECT_EQ(pList->topLevelItem(1)->text(2), QStringLiteral("AT&T Labs"));
    EXPECT_EQ(pList->topLevelItem(3)->text(1), QStringLiteral("40C"));
}

} // namespace
