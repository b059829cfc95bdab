// Tests of the study password rules, the Security page's flags and the user options file, over the plain
// classes the dialogs call.
#include "common/Block.h"
#include "designer/model/OptsItems.h"
#include "designer/model/TextureItems.h"
#include "designer/model/VekDoc.h"
#include "designer/model/tests/VekDocTestUtil.h"
#include "designer/settings/PassRules.h"
#include "designer/settings/SecurityRules.h"
#include "designer/settings/UserOptions.h"
#include "platform/Prompt.h"
#include "testsupport/BlockFields.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vekdoctest;

namespace {

// Fixture that swaps in a scripted prompt for the life of each test, so messages the code under
// test would show are logged instead of displayed. LastShown gives the text of the most recent
// one, or an empty string when nothing was shown yet.
class PromptTest : public ::testing::Test
{
protected:
    // The emptiness check comes first because calling back() on an empty log is undefined.
    QString LastShown() const { return m_prompt.Log().isEmpty() ? QString() : m_prompt.Log().back().text; }
    platform::ScriptedPrompt m_prompt;
    // Members are built in declaration order, so m_prompt exists before m_scoped takes its address
    // and is destroyed only after m_scoped has let go of it.
    platform::ScopedPrompt m_scoped { &m_prompt };
};

// ---- security flags ----

struct FlagCase
{
    // Flags as stored in the options. The next fields are the choice expected from them, the
    // resume setting passed back, and the flags expected to be written.
    DWORD dwStored;
    EncryptChoice choice;
    bool bResume;
    DWORD dwWritten;
};

class SecurityFlagCases : public ::testing::TestWithParam<FlagCase>
{
};

// Each row checks both directions: stored flags to a choice, then that choice plus the resume
// setting back to flags. Where dwWritten differs from dwStored, bits were dropped or added on the
// way back.
TEST_P(SecurityFlagCases, ChoiceAndFlags)
{
    const FlagCase c = GetParam();
    EXPECT_EQ(CSecurityRules::ChoiceOf(c.dwStored), c.choice);
    EXPECT_EQ(CSecurityRules::FlagsOf(c.choice, c.bResume), c.dwWritten);
}

// Worked rows: 0x1008 reads as ReadPassword, and writing ReadPassword with resume set gives 0x8,
// so the 0x1000 bit is lost. 0x10 alone reads as KeyExchange and writes back as 0x18, gaining 0x8.
// 0x19 has the 0x1 bit, which is tested first, so it reads as Default.
INSTANTIATE_TEST_SUITE_P(Table, SecurityFlagCases,
    ::testing::Values(FlagCase { 0, EncryptChoice::None, false, 0 },
        FlagCase { 0x1, EncryptChoice::Default, false, 0x1 },
        FlagCase { 0x8, EncryptChoice::ReadPassword, false, 0x8 },
        FlagCase { 0x18, EncryptChoice::KeyExchange, false, 0x18 },
        FlagCase { 0x1018, EncryptChoice::KeyExchange, true, 0x1018 },
        // Resumption belongs to key exchange only.
        FlagCase { 0x1008, EncryptChoice::ReadPassword, true, 0x8 },
        // Read back in the order 0x1, 0x10, 0x8.
        FlagCase { 0x19, EncryptChoice::Default, false, 0x1 },
        FlagCase { 0x10, EncryptChoice::KeyExchange, false, 0x18 }));

// CheckOk returns an empty string when the choice is acceptable and the message otherwise. Its
// second argument says whether a read password is set, and ReadPassword and KeyExchange fail
// without one.
TEST(SecurityRulesTest, ReadPasswordRequiredAndReminder)
{
    const QString strRequired
        = QStringLiteral("A read password is required for the current encryption setting.");
    EXPECT_EQ(CSecurityRules::CheckOk(EncryptChoice::ReadPassword, false), strRequired);
    EXPECT_EQ(CSecurityRules::CheckOk(EncryptChoice::KeyExchange, false), strRequired);
    EXPECT_TRUE(CSecurityRules::CheckOk(EncryptChoice::KeyExchange, true).isEmpty());
    EXPECT_TRUE(CSecurityRules::CheckOk(EncryptChoice::None, false).isEmpty());
    EXPECT_TRUE(CSecurityRules::CheckOk(EncryptChoice::Default, false).isEmpty());

    // NeedsReminder takes the old and new flags. It holds for 0x8 to 0x18 and 0x18 to 0x1018, not
    // when nothing changed or when going from 0 to 0x8.
    EXPECT_TRUE(CSecurityRules::NeedsReminder(0x8, 0x18));
    EXPECT_TRUE(CSecurityRules::NeedsReminder(0x18, 0x1018));
    EXPECT_FALSE(CSecurityRules::NeedsReminder(0x18, 0x18));
    EXPECT_FALSE(CSecurityRules::NeedsReminder(0x0, 0x8));
    // Only a fragment of the reminder is checked, so the rest of the wording may change freely.
    EXPECT_TRUE(CSecurityRules::ReminderText().contains(QStringLiteral("\n\nAlways keep a separate record")));
    EXPECT_TRUE(CSecurityRules::CryptoAvailable());
}

// ButtonsFor derives the Security page's enable and set states from the options and the encryption
// choice currently picked.
TEST(SecurityRulesTest, ButtonStates)
{
    COptsItems opts;
    opts.InitData();
    CSecurityRules::Buttons b = CSecurityRules::ButtonsFor(opts, EncryptChoice::None);
    EXPECT_FALSE(b.bReadSet);
    EXPECT_TRUE(b.bNoneDefaultEnabled);
    EXPECT_FALSE(b.bReadButtonEnabled);
    EXPECT_FALSE(b.bResumeEnabled);
    // Choosing key exchange without a read password locks nothing: the user may go back.
    b = CSecurityRules::ButtonsFor(opts, EncryptChoice::KeyExchange);
    EXPECT_TRUE(b.bReadButtonEnabled);
    EXPECT_TRUE(b.bResumeEnabled);
    EXPECT_TRUE(b.bNoneDefaultEnabled);
    // A 24-byte value, the size Add stores, is enough for the read password to count as set; its
    // content is never checked here.
    opts.m_readPassword = QByteArray(24, 'x');
    b = CSecurityRules::ButtonsFor(opts, EncryptChoice::ReadPassword);
    EXPECT_TRUE(b.bReadSet);
    EXPECT_FALSE(b.bModifySet);
    // Once a read password exists and ReadPassword is chosen, the None and Default choices are
    // locked.
    EXPECT_FALSE(b.bNoneDefaultEnabled);
}

// ---- passwords ----

QString Repeat(int n)
{
    // Builds an n-character string cycling through a to z. For example, Repeat(28) is the alphabet
    // followed by "ab". Only the length matters to the rule under test.
    QString s;
    for (int i = 0; i < n; ++i)
        s.append(QChar(u'a' + i % 26));
    return s;
}

struct LengthCase
{
    // Password length to try, and the message id Add must return for it.
    int nLength;
    UINT nMessage;
};

class PasswordLengthCases : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(PasswordLengthCases, LengthRule)
{
    const LengthCase c = GetParam();
    COptsItems opts;
    opts.InitData();
    QString strNew = Repeat(c.nLength);
    QString strConfirm = strNew;
    // Add takes both texts by reference and clears them. With true as the second argument it
    // writes m_readPassword, storing a 24-byte word only on success.
    const CPassResult r = CPassRules::Add(opts, true, strNew, strConfirm);
    EXPECT_EQ(r.nMessage, c.nMessage);
    // bClose is set only on success, so a rejected password leaves the dialog open.
    EXPECT_EQ(r.bClose, c.nMessage == IDS_PASS_SAVED);
    EXPECT_EQ(opts.m_readPassword.size(), c.nMessage == IDS_PASS_SAVED ? 24 : 0);
    // The texts are wiped whatever happened.
    EXPECT_TRUE(strNew.isEmpty());
    EXPECT_TRUE(strConfirm.isEmpty());
}

// The bounds are 7 through 127 characters accepted, while 6 and 128 are each rejected by one
// character.
INSTANTIATE_TEST_SUITE_P(Table, PasswordLengthCases,
    ::testing::Values(LengthCase { 6, IDS_PASS_LENGTH }, LengthCase { 7, IDS_PASS_SAVED },
        LengthCase { 127, IDS_PASS_SAVED }, LengthCase { 128, IDS_PASS_LENGTH }));

// The stored word checked with Python's hashlib: SHA-1 over the password's
// bytes (cp1252 below 256, else UTF-16LE) and the salt, then the salt.
TEST(PassRulesTest, WordMatchesHashlib)
{
    struct Case
    {
        QString strPassword;
        const char* pszEncoding;
    };
    // The euro sign and the third case's characters lie above 255, so those cases expect UTF-16LE.
    // The second case stays below 256 and expects cp1252.
    for (const Case& c : { Case { QStringLiteral("caf\u00e9 au lait \u20ac"), "utf-16-le" },
             Case { QStringLiteral("caf\u00e9 au lait"), "cp1252" },
             Case { QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c-1"), "utf-16-le" } }) {
        COptsItems opts;
        opts.InitData();
        QString strNew = c.strPassword;
        QString strConfirm = c.strPassword;
        // false selects the update word, so this case fills m_updatePassword instead of the read
        // password.
        ASSERT_EQ(CPassRules::Add(opts, false, strNew, strConfirm).nMessage, IDS_PASS_SAVED);
        const QByteArray word = opts.m_updatePassword;
        ASSERT_EQ(word.size(), 24);
        // The script splits the hex word into a 20-byte digest and the trailing salt, SHA-1 hashes
        // the password encoded as named plus that salt, and prints ok on a match.
        const QString strScript
            = QStringLiteral("import hashlib,sys\n"
                             "w=bytes.fromhex(sys.argv[1]); p=sys.argv[2].encode('utf-8').decode('utf-8')\n"
                             "b=p.encode(sys.argv[3])\n"
                             "print('ok' if hashlib.sha1(b+w[20:]).digest()==w[:20] else 'bad')\n");
        // Runs the interpreter at a fixed path, so this test needs python3 installed there.
        const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"), strScript, QString::fromLatin1(word.toHex()), c.strPassword,
                QString::fromLatin1(c.pszEncoding) });
        // The encoding name is streamed into any failure so the failing case can be told apart.
        EXPECT_EQ(out.trimmed(), QByteArray("ok")) << c.pszEncoding;
    }
}

TEST(PassRulesTest, ConfirmationMismatchInTheLastCharacter)
{
    COptsItems opts;
    opts.InitData();
    QString strNew = QStringLiteral("secret-password1");
    QString strConfirm = QStringLiteral("secret-password2");
    // The texts differ only in their final character, so the comparison must cover every
    // character, not a prefix.
    const CPassResult r = CPassRules::Add(opts, true, strNew, strConfirm);
    EXPECT_EQ(r.nMessage, IDS_PASS_MISMATCH);
    EXPECT_EQ(r.nFocus, 0);
    EXPECT_FALSE(r.bClose);
    EXPECT_TRUE(opts.m_readPassword.isEmpty());
    EXPECT_EQ(CPassRules::Text(IDS_PASS_MISMATCH), QStringLiteral("The password fields do not match."));
}

// Two Adds of the same password must store different words, which only a fresh salt per Add gives.
// Both still verify, and changing one letter's case fails, so the check is case-sensitive.
TEST(PassRulesTest, TwoAddsGiveDifferentWordsThatBothVerify)
{
    COptsItems opts;
    opts.InitData();
    QString a = QStringLiteral("same password"), b = a;
    ASSERT_EQ(CPassRules::Add(opts, true, a, b).nMessage, IDS_PASS_SAVED);
    const QByteArray first = opts.m_readPassword;
    a = b = QStringLiteral("same password");
    ASSERT_EQ(CPassRules::Add(opts, true, a, b).nMessage, IDS_PASS_SAVED);
    const QByteArray second = opts.m_readPassword;
    EXPECT_NE(first, second);
    for (const QByteArray& word : { first, second }) {
        opts.m_readPassword = word;
        EXPECT_TRUE(CPassRules::Verify(opts, true, QStringLiteral("same password")));
        EXPECT_FALSE(CPassRules::Verify(opts, true, QStringLiteral("same passworD")));
    }
}

TEST(PassRulesTest, ModifyAndDeleteTouchOnlyTheChosenWord)
{
    COptsItems opts;
    opts.InitData();
    QString a = QStringLiteral("reader password"), b = a;
    // Both words are set so the checks below can show that changing one leaves the other byte for
    // byte.
    ASSERT_EQ(CPassRules::Add(opts, true, a, b).nMessage, IDS_PASS_SAVED);
    a = b = QStringLiteral("writer password");
    ASSERT_EQ(CPassRules::Add(opts, false, a, b).nMessage, IDS_PASS_SAVED);
    const QByteArray writer = opts.m_updatePassword;

    // A wrong old password keeps the dialog open on the old field.
    QString strOld = QStringLiteral("wrong password");
    QString strNew = QStringLiteral("new reader pw"), strConfirm = strNew;
    CPassResult r = CPassRules::Modify(opts, true, strOld, strNew, strConfirm);
    EXPECT_EQ(r.nMessage, IDS_PASS_VERIFY_FAILED);
    EXPECT_EQ(r.nFocus, 0);
    EXPECT_FALSE(r.bClose);

    strOld = QStringLiteral("reader password");
    strNew = strConfirm = QStringLiteral("new reader pw");
    r = CPassRules::Modify(opts, true, strOld, strNew, strConfirm);
    EXPECT_EQ(r.nMessage, IDS_PASS_MODIFIED);
    EXPECT_TRUE(CPassRules::Verify(opts, true, QStringLiteral("new reader pw")));
    EXPECT_EQ(opts.m_updatePassword, writer);

    // A wrong delete password: 19018 and the dialog stays.
    QString strDel = QStringLiteral("reader password");
    // The old reader password no longer verifies after Modify, so Delete refuses it.
    r = CPassRules::Delete(opts, true, strDel);
    EXPECT_EQ(r.nMessage, IDS_PASS_VERIFY_FAILED);
    EXPECT_FALSE(r.bClose);
    EXPECT_FALSE(opts.m_readPassword.isEmpty());
    strDel = QStringLiteral("new reader pw");
    r = CPassRules::Delete(opts, true, strDel);
    EXPECT_EQ(r.nMessage, IDS_PASS_DELETED);
    EXPECT_TRUE(opts.m_readPassword.isEmpty());
    EXPECT_EQ(opts.m_updatePassword, writer);
}

// ---- user options file ----

// The fields of a record without its lead word, as a specification stores them.
QByteArray Body(CBlockItems& items)
{
    // PackData writes the whole record into a growing block from position 0. The EXPECT inside
    // this helper still fails the calling test when packing fails.
    CBlock block(GROW_RECORD);
    block.SetPosition(0);
    EXPECT_TRUE(items.PackData(&block));
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<int>(block.GetDataLength()))
        .mid(8); // lead word field: tag, length, DWORD
}

// The file as its layout describes it: two 0xB109 blocks, each opening with
// the kind and version UINT.
QByteArray UserFile(COptsItems& opts, CTextureItems& textures, UINT nOptsLead = 1 | (8u << 16),
    UINT nTexLead = 8 | (1u << 16), bool bBlock2 = true)
{
    // Each lead UINT holds the kind in its low word and the version in its high word: options are
    // kind 1 version 8, textures kind 8 version 1. The bad-file cases alter these; bBlock2 false
    // omits the texture block.
    QByteArray out = fx::Block(0xB109, fx::Uint(nOptsLead) + Body(opts));
    if (bBlock2)
        out += fx::Block(0xB109, fx::Uint(nTexLead) + Body(textures));
    return out;
}

class UserOptionsTest : public PromptTest
{
protected:
    // Each test gets a fresh document and a path inside a temporary folder that is removed with
    // the fixture. The file itself is not created here.
    void SetUp() override
    {
        m_pDoc = NewDoc();
        m_strPath = m_dir.filePath(QStringLiteral("UserOpts.OPV"));
    }
    QTemporaryDir m_dir;
    QString m_strPath;
    std::unique_ptr<CVekDoc> m_pDoc;
};

TEST_F(UserOptionsTest, SavedFileFollowsTheLayoutAndHoldsNoPasswordWord)
{
    COptsItems& opts = m_pDoc->GetOptions();
    opts.SetString(OPT_QNUM_PREFIX, QStringLiteral("QX"));
    QString a = QStringLiteral("reader password"), b = a;
    ASSERT_EQ(CPassRules::Add(opts, true, a, b).nMessage, IDS_PASS_SAVED);
    opts.m_dwEncryption = 0x18;
    const QByteArray word = opts.m_readPassword;

    ASSERT_TRUE(CUserOptions::Save(*m_pDoc, m_strPath));
    EXPECT_EQ(LastShown(), QStringLiteral("User options have been updated."));
    const QByteArray bytes = vektest::ReadFile(m_strPath);
    // Neither the full 24-byte word nor its 20-byte digest part may appear anywhere in the saved
    // bytes.
    EXPECT_FALSE(bytes.contains(word));
    EXPECT_FALSE(bytes.contains(word.left(20)));
    // Bytes 4 to 7 are copied from the file itself, so the length is not pinned here. The closing
    // 01 00 08 00 is the options lead UINT, kind 1 version 8, in little-endian order.
    EXPECT_EQ(bytes.left(16),
        vektest::Hex("BD BD 09 B1"
                     "00 00 00 00" // length, checked below
                     "04 B2 04 00 01 00 08 00")
            .replace(4, 4, bytes.mid(4, 4)));

    // The file must equal what the options would give with both words cleared and encryption zero.
    // Textures come from the document when it has them, and from defaults otherwise.
    COptsItems expected(opts);
    expected.m_readPassword.clear();
    expected.m_updatePassword.clear();
    expected.m_dwEncryption = 0;
    CTextureItems textures;
    textures.InitData();
    if (m_pDoc->GetTextures())
        textures = *m_pDoc->GetTextures();
    // Dumps are compared instead of raw bytes so that a mismatch prints in readable form.
    EXPECT_EQ(vektest::Dump(bytes), vektest::Dump(UserFile(expected, textures)));
    // The document keeps its own.
    EXPECT_EQ(opts.m_readPassword, word);
}

TEST_F(UserOptionsTest, ResetReadsTheFileAndKeepsTheDocumentsPasswords)
{
    COptsItems source;
    source.InitData();
    // Process with the document's locale makes the source match what the document would build, so
    // the prefix is the only intended difference.
    source.Process(m_pDoc->GetLCID());
    source.SetString(OPT_QNUM_PREFIX, QStringLiteral("ZZ"));
    source.m_nTextureChoice = 1;
    CTextureItems textures;
    textures.InitData();
    textures.m_textureA = QByteArray("pattern-a");
    ASSERT_TRUE(vektest::WriteFile(m_strPath, UserFile(source, textures)));

    COptsItems& opts = m_pDoc->GetOptions();
    // The document's own words and encryption are set before the reset to show they survive it.
    opts.m_readPassword = QByteArray(24, '\x11');
    opts.m_dwEncryption = 0x8;
    ASSERT_TRUE(CUserOptions::ResetFromFile(*m_pDoc, m_strPath));
    EXPECT_EQ(LastShown(), QStringLiteral("Options have been restored to user defaults."));
    EXPECT_EQ(opts.GetString(OPT_QNUM_PREFIX), QStringLiteral("ZZ"));
    EXPECT_EQ(opts.m_readPassword, QByteArray(24, '\x11'));
    EXPECT_EQ(opts.m_dwEncryption, 0x8u);
    ASSERT_NE(m_pDoc->GetTextures(), nullptr);
    // Block 2 of the file replaces the document's textures.
    EXPECT_EQ(m_pDoc->GetTextures()->m_textureA, QByteArray("pattern-a"));
    // What was stored reads back the same.
    ASSERT_TRUE(m_pDoc->ReadOptions());
    EXPECT_EQ(m_pDoc->GetOptions().GetString(OPT_QNUM_PREFIX), QStringLiteral("ZZ"));
    EXPECT_EQ(m_pDoc->GetOptions().m_readPassword, QByteArray(24, '\x11'));
}

// An options body of version 1: fields 1-27, the four old paper fonts, then
// fields 28 on (what follows the fields of version 1 is not read).
QByteArray V1Body(COptsItems& opts)
{
    // Each packed field has a 4-byte header whose bytes 2 and 3 give the little-endian data
    // length. Skipping 4 + length per field lands after field 27; a field of length 6 advances 10
    // bytes.
    const QByteArray body = Body(opts);
    int nPos = 0;
    for (int i = 0; i < 27; ++i) {
        const int nLen
            = static_cast<unsigned char>(body[nPos + 2]) | (static_cast<unsigned char>(body[nPos + 3]) << 8);
        nPos += 4 + nLen;
    }
    QByteArray fonts;
    // Four font entries of a name, a byte and a long are added, and the last two also carry a
    // trailing zero word.
    for (int i = 0; i < 4; ++i) {
        fonts += fx::Str("Arial") + fx::Byte(0x22) + fx::Long(10);
        if (i >= 2)
            fonts += fx::Word(0);
    }
    return body.left(nPos) + fonts + body.mid(nPos);
}

TEST_F(UserOptionsTest, VersionZeroReadsAsOneWithoutTextures)
{
    COptsItems source;
    source.InitData();
    source.SetString(OPT_QNUM_PREFIX, QStringLiteral("V1"));
    // Version 0 (read as 1): only block 1 is there and read.
    ASSERT_TRUE(vektest::WriteFile(m_strPath, fx::Block(0xB109, fx::Uint(1) + V1Body(source))));
    const QByteArray texturesBefore
        = m_pDoc->GetTextures() ? m_pDoc->GetTextures()->m_textureA : QByteArray();
    ASSERT_TRUE(CUserOptions::ResetFromFile(*m_pDoc, m_strPath));
    EXPECT_EQ(m_pDoc->GetOptions().GetString(OPT_QNUM_PREFIX), QStringLiteral("V1"));
    // Without a texture block the document's textures must be whatever they were before the reset.
    EXPECT_EQ(m_pDoc->GetTextures() ? m_pDoc->GetTextures()->m_textureA : QByteArray(), texturesBefore);
}

struct BadFileCase
{
    // Name of the case, which also becomes the test name.
    const char* pszName;
    UINT nOptsLead;
    UINT nTexLead;
    int nTruncate; // bytes cut from the end
};

class UserOptionsBadFiles : public UserOptionsTest, public ::testing::WithParamInterface<BadFileCase>
{
};

TEST_P(UserOptionsBadFiles, RefusedWith261AndNothingChanges)
{
    const BadFileCase c = GetParam();
    COptsItems source;
    source.InitData();
    source.SetString(OPT_QNUM_PREFIX, QStringLiteral("BAD"));
    CTextureItems textures;
    textures.InitData();
    QByteArray bytes = UserFile(source, textures, c.nOptsLead, c.nTexLead);
    // The bytes are cut from the very end, which for the last case falls inside block 2.
    bytes.chop(c.nTruncate);
    ASSERT_TRUE(vektest::WriteFile(m_strPath, bytes));
    // The modified flag is cleared first so that the later IsModified check shows the failed reset
    // set nothing.
    m_pDoc->SetModifiedFlag(false);
    // A snapshot of the document's bytes, compared again after the refusal.
    const QByteArray before = FileBytes(*m_pDoc);
    const QString strPrefix = m_pDoc->GetOptions().GetString(OPT_QNUM_PREFIX);
    EXPECT_FALSE(CUserOptions::ResetFromFile(*m_pDoc, m_strPath));
    EXPECT_EQ(LastShown(), QStringLiteral("UserOpts.OPV file has been corrupted and cannot be read."));
    EXPECT_EQ(m_pDoc->GetOptions().GetString(OPT_QNUM_PREFIX), strPrefix);
    EXPECT_EQ(FileBytes(*m_pDoc), before);
    EXPECT_FALSE(m_pDoc->IsModified());
}

INSTANTIATE_TEST_SUITE_P(Table, UserOptionsBadFiles,
    ::testing::Values(BadFileCase { "kinds swapped", 8 | (8u << 16), 1 | (1u << 16), 0 },
        BadFileCase { "texture kind wrong", 1 | (8u << 16), 1 | (1u << 16), 0 },
        BadFileCase { "later version", 1 | (9u << 16), 8 | (1u << 16), 0 },
        BadFileCase { "block 2 cut", 1 | (8u << 16), 8 | (1u << 16), 3 }),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in parameter names, so the spaces are
        // replaced.
        QString s = QString::fromLatin1(info.param.pszName);
        s.replace(QLatin1Char(' '), QLatin1Char('_'));
        return s.toStdString();
    });

TEST_F(UserOptionsTest, MissingFileAndUnwritableFolder)
{
    // A missing file and a file that cannot be read give different messages.
    EXPECT_FALSE(CUserOptions::ResetFromFile(*m_pDoc, m_dir.filePath(QStringLiteral("none.OPV"))));
    EXPECT_EQ(LastShown(), QStringLiteral("The UserOpts.OPV file cannot be opened."));
    const QString strBad = m_dir.filePath(QStringLiteral("no/such/folder/UserOpts.OPV"));
    // Saving into a folder that does not exist fails without creating the file or any folder on
    // the way.
    EXPECT_FALSE(CUserOptions::Save(*m_pDoc, strBad));
    EXPECT_EQ(LastShown(), QStringLiteral("Cannot write to the UserOpts.OPV file."));
    EXPECT_FALSE(QFile::exists(strBad));
    // Only the end of the default folder is checked, so the part before it may vary by platform.
    EXPECT_TRUE(CUserOptions::DefaultFolder().endsWith(QStringLiteral("Brenlow Research/Vek/5.0")));
}

TEST_F(UserOptionsTest, ResetToSystemKeepsThePasswords)
{
    COptsItems& opts = m_pDoc->GetOptions();
    opts.SetString(OPT_QNUM_PREFIX, QStringLiteral("MINE"));
    opts.m_updatePassword = QByteArray(24, '\x22');
    opts.m_dwEncryption = 0x1;
    // ResetToSystem puts the prefix back to its built-in "Q" while keeping the passwords and
    // encryption, and sets the locale list to the document's own.
    ASSERT_TRUE(CUserOptions::ResetToSystem(*m_pDoc));
    EXPECT_EQ(LastShown(), QStringLiteral("Options have been restored to system defaults."));
    EXPECT_EQ(opts.GetString(OPT_QNUM_PREFIX), QStringLiteral("Q"));
    EXPECT_EQ(opts.m_updatePassword, QByteArray(24, '\x22'));
    EXPECT_EQ(opts.m_dwEncryption, 0x1u);
    EXPECT_EQ(opts.m_arrLCIDs.GetLCID(), m_pDoc->GetLCID());
}

} // namespace
