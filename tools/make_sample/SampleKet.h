// The bundled sample data-entry control file: a short paper questionnaire keyed with ket.
#pragma once

#include <QByteArray>
#include <QString>

namespace sample {

// Variables of the sample, in dictionary order.
enum SampleKetVar : unsigned {
    KET_ID = 0, // site identifier, 1..999
    KET_SEX, // 1 Male, 2 Female; 8 don't know, 9 refused
    KET_AGE, // 1..100
    KET_SMOKE, // 1 Yes, 2 No: No jumps over KET_CIGS
    KET_CIGS, // 0..99
    KET_NAME, // text, keyed in upper case
    KET_VAR_COUNT
};

// Password words of the questionnaire version (salted hashes as the designer
// stores them); empty for none.
struct SampleKetPasswords
{
    QByteArray readWord;
    QByteArray updateWord;
};

// Writes the sample control file at strPath (which must not exist yet).
bool WriteSampleKetFile(const QString& strPath, const SampleKetPasswords& passwords = {});

} // namespace sample
