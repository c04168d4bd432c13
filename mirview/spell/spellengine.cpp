/*
 * Decides whether words are spelled correctly, proposes replacements and adapts Korean particles
 * to the word before them. One shared dictionary object is filled by a worker thread or, if none
 * was started, at the first query. On top of it a driver walks a text word by word, asks the user
 * about a doubtful word and stops at one accepted correction. The caller fetches that correction
 * and passes the changed text back, and the walk goes on behind the replacement. A driver must be
 * created and then opened before it checks anything; closing it drops the answers given for the
 * whole session.
 */
#include "spell/spellengine.h"

#include <hunspell.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"

namespace {

// Read by the loading thread too, so it may change only while no load is running.
QString g_dictionaryFolderForTesting;

// The folders Debian installs Hunspell dictionaries into.
QStringList DictionaryFolders()
{
    if (!g_dictionaryFolderForTesting.isEmpty())
        return {g_dictionaryFolderForTesting};
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
        QStringLiteral("/usr/share/myspell")};
}

// One Hunspell dictionary with the conversions of its own encoding.
struct Dictionary {
    // Null until Load succeeds, so callers test hasKorean or hasEnglish before using it.
    std::unique_ptr<Hunspell> hunspell;
    bool utf8 = true;
    QByteArray encoding;

    bool Load(const QString& language)
    {
        for (const QString& folder : DictionaryFolders()) {
            const QString aff = folder + QLatin1Char('/') + language + QStringLiteral(".aff");
            const QString dic = folder + QLatin1Char('/') + language + QStringLiteral(".dic");
            // Both files must be in the same folder; the first folder that has the pair wins.
            if (!QFileInfo::exists(aff) || !QFileInfo::exists(dic))
                continue;
            hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
            encoding = QByteArray::fromStdString(hunspell->get_dict_encoding());
            utf8 = encoding.isEmpty() || encoding.compare("UTF-8", Qt::CaseInsensitive) == 0;
            return true;
        }
        return false;
    }

    std::string Encode(const QString& word) const
    {
        if (utf8)
            return word.toUtf8().toStdString();
        QStringEncoder encoder(encoding.constData());
        if (!encoder.isValid())
            return word.toUtf8().toStdString();
        const QByteArray bytes = encoder.encode(word);
        // A word the dictionary's encoding cannot express comes back empty. IsWordCorrect then
        // accepts it and Suggest offers nothing.
        return encoder.hasError() ? std::string() : bytes.toStdString();
    }

    QString Decode(const std::string& bytes) const
    {
        if (utf8)
            return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        QStringDecoder decoder(encoding.constData());
        return decoder.isValid() ? QString(decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size()))))
                                 : QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }
};

// A single Hangul letter sends the whole word to the Korean dictionary, so a mixed word such as
// PC방 counts as Korean.
bool HoldsHangul(const QString& word)
{
    for (QChar c : word)
        if (IsHangulSpellLetter(c.unicode()))
            return true;
    return false;
}

} // namespace

bool IsHangulSpellLetter(char16_t c) { return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x3130 && c <= 0x318F); }

// Everything one load produces. It is built completely before it is handed over; afterwards only
// the user's words change.
struct SpellDictionaries::Impl {
    Dictionary korean;
    Dictionary english;
    bool hasKorean = false;
    bool hasEnglish = false;
    QSet<QString> userWords;
};

SpellDictionaries::SpellDictionaries() = default;
SpellDictionaries::~SpellDictionaries() = default;

SpellDictionaries& SpellDictionaries::Get()
{
    static SpellDictionaries dictionaries;
    return dictionaries;
}

void SpellDictionaries::SetDictionaryFolderForTesting(const QString& folder)
{
    // Waits for a running load and throws its result away, so the folder does not change under the
    // worker. Taking the result also leaves the future invalid, which lets StartLoading begin
    // again.
    if (Get().m_loading.valid())
        Get().m_loading.get();
    g_dictionaryFolderForTesting = folder;
    Get().m_impl.reset();
}

// Static and without access to the shared object, so it can run on the worker thread; the result
// reaches the other thread only through the future or the return value.
std::unique_ptr<SpellDictionaries::Impl> SpellDictionaries::Load()
{
    auto impl = std::make_unique<Impl>();
    // The plain ko dictionary is tried only when ko_KR is not found.
    impl->hasKorean = impl->korean.Load(QStringLiteral("ko_KR")) || impl->korean.Load(QStringLiteral("ko"));
    impl->hasEnglish = impl->english.Load(QStringLiteral("en_US"));
    // The user's words from earlier sessions.
    QFile file(UserDictionaryPath());
    if (file.open(QIODevice::ReadOnly)) {
        // At most 4 MiB (4,194,304 bytes) are read, which bounds the time and memory a huge file
        // can take.
        constexpr qint64 kMaxUserDictionary = 4 << 20;
        const QStringList words = QString::fromUtf8(file.read(kMaxUserDictionary)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString w : words) {
            w = w.trimmed();
            if (!w.isEmpty())
                impl->userWords.insert(w);
        }
    }
    return impl;
}

void SpellDictionaries::StartLoading()
{
    // Does nothing when the dictionaries are loaded or a load is under way, so repeated calls
    // start one thread at most.
    if (!m_impl && !m_loading.valid())
        m_loading = std::async(std::launch::async, &SpellDictionaries::Load);
}

bool SpellDictionaries::Ready()
{
    if (m_impl)
        return true;
    // A wait of zero seconds only polls. Without an earlier StartLoading the future is invalid and
    // the answer stays false, since nothing is started here.
    if (m_loading.valid() && m_loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        m_impl = m_loading.get();
        return true;
    }
    return false;
}

SpellDictionaries::Impl& SpellDictionaries::Loaded()
{
    if (m_impl)
        return *m_impl;
    // Blocks until a started load finishes, or loads on the calling thread when none was started.
    // After get() the future is invalid, so from then on m_impl alone tells that loading is done.
    m_impl = m_loading.valid() ? m_loading.get() : Load();
    return *m_impl;
}

bool SpellDictionaries::Available()
{
    for (const QString& folder : DictionaryFolders())
        for (const char* name : {"ko_KR", "ko", "en_US"})
            if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".dic")))
                return true;
    return false;
}

bool SpellDictionaries::HasKorean() { return Loaded().hasKorean; }
bool SpellDictionaries::HasEnglish() { return Loaded().hasEnglish; }

bool SpellDictionaries::IsWordCorrect(const QString& word)
{
    if (word.isEmpty())
        return true;
    Impl& d = Loaded();
    // The user's words come before the dictionary and overrule it. The comparison is exact,
    // including upper and lower case.
    if (d.userWords.contains(word))
        return true;
    const bool hangul = HoldsHangul(word);
    Dictionary& dict = hangul ? d.korean : d.english;
    if (!(hangul ? d.hasKorean : d.hasEnglish))
        return true;
    // Hunspell normalises its Korean entries to composed syllables itself; the text holds them.
    const std::string bytes = dict.Encode(word.normalized(QString::NormalizationForm_C));
    if (bytes.empty())
        return true;
    return dict.hunspell->spell(bytes);
}

QStringList SpellDictionaries::Suggest(const QString& word, int limit)
{
    QStringList out;
    if (word.isEmpty())
        return out;
    Impl& d = Loaded();
    const bool hangul = HoldsHangul(word);
    if (!(hangul ? d.hasKorean : d.hasEnglish))
        return out;
    Dictionary& dict = hangul ? d.korean : d.english;
    const std::string bytes = dict.Encode(word.normalized(QString::NormalizationForm_C));
    if (bytes.empty())
        return out;
    for (const std::string& s : dict.hunspell->suggest(bytes)) {
        if (out.size() >= limit)
            break;
        out.append(dict.Decode(s));
    }
    return out;
}

QString SpellDictionaries::UserDictionaryPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(base + QStringLiteral("/mirview/userdic.tmp"));
}

bool SpellDictionaries::AddUserWord(const QString& word)
{
    const QString w = word.trimmed();
    // The file holds one word per line, so a line break inside a word would split it in two.
    // Trimming comes first, so one at the end does no harm.
    if (w.isEmpty() || w.contains(QLatin1Char('\n')))
        return false;
    Impl& d = Loaded();
    if (d.userWords.contains(w))
        return true;
    // Rewritten whole, through a temporary file, so a failed write leaves the old list.
    const QString path = UserDictionaryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray content;
    // The file is read again instead of being written from the set in memory, which keeps entries
    // beyond the read limit or added by another process.
    QFile old(path);
    if (old.open(QIODevice::ReadOnly))
        content = old.readAll();
    // Without this, a last line lacking its line break would merge with the new word: foo and bar
    // would become foobar.
    if (!content.isEmpty() && !content.endsWith('\n'))
        content.append('\n');
    content.append(w.toUtf8()).append('\n');
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit())
        return false;
    // Added only after the commit, so a word whose write failed is not taken as known.
    d.userWords.insert(w);
    return true;
}

void SpellDictionaries::ForgetUserWords()
{
    if (m_impl)
        m_impl->userWords.clear();
}

bool IsEnglishWordCorrect(const QString& word)
{
    // Hangul words count as right here and are not passed on to the Korean dictionary.
    if (word.isEmpty() || HoldsHangul(word))
        return true;
    SpellDictionaries& d = SpellDictionaries::Get();
    return !d.HasEnglish() || d.IsWordCorrect(word);
}

bool IsEnglishWordCorrect(const std::u16string& word)
{
    // QChar and char16_t have the same size and layout, and the QString constructor copies the
    // characters.
    return IsEnglishWordCorrect(QString(reinterpret_cast<const QChar*>(word.data()), qsizetype(word.size())));
}

// ---- the checker object ----

SpellCheckerDriver::~SpellCheckerDriver() { Close(); }

bool SpellCheckerDriver::CreateDispatch()
{
    // The dictionaries themselves load at the first word, not at start-up.
    m_created = SpellDictionaries::Available();
    return m_created;
}

bool SpellCheckerDriver::Open(intptr_t window, int16_t mode, int16_t reserved)
{
    (void)window;
    (void)reserved;
    if (!m_created || mode < 1 || mode > 3)
        return false;
    m_open = true;
    m_mode = mode;
    return true;
}

// The created state survives, so the driver can be opened again without another CreateDispatch.
void SpellCheckerDriver::Close()
{
    m_open = false;
    m_hasCorrection = false;
    m_expectedText.clear();
    m_ignoreAll.clear();
    m_replaceAll.clear();
}

bool SpellCheckerDriver::CheckWord(const QString& word)
{
    if (!m_open)
        return true;
    return SpellDictionaries::Get().IsWordCorrect(word);
}

// Returns at the first correction, because its offsets hold only for the text passed in. For "wrld
// cup" with "world" accepted, the correction has start 0 and length 4, the expected text is "world
// cup" and the walk resumes at 5. The caller repeats the call until the result is no longer
// kCorrectionWaiting.
int32_t SpellCheckerDriver::CheckText(const QString& text)
{
    m_hasCorrection = false;
    if (!m_open || (m_mode != 1 && m_mode != 3))
        return kPassed;
    int i = 0;
    // Any other text is checked from its beginning. The null test tells "nothing expected" from an
    // expected text that is empty.
    if (!m_expectedText.isNull() && text == m_expectedText)
        i = std::clamp(m_resumeAt, 0, int(text.size()));
    // The resume point serves one call only; after a cancel the next check starts at the
    // beginning.
    m_expectedText = QString();
    SpellDictionaries& dictionaries = SpellDictionaries::Get();
    const int n = int(text.size());
    while (i < n) {
        const char16_t c = text.at(i).unicode();
        const bool hangul = IsHangulSpellLetter(c);
        if (!hangul && !IsLatinSpellLetter(c)) {
            ++i;
            continue;
        }
        int end = i + 1;
        // A word is a run of one script, so PC방 gives "PC" for the English dictionary and "방" as a
        // word of its own.
        while (end < n && (hangul ? IsHangulSpellLetter(text.at(end).unicode()) : IsLatinSpellLetter(text.at(end).unicode())))
            ++end;
        const QString word = text.mid(i, end - i);
        const int start = i;
        // Moved on before the tests below, so that each continue goes to the next word and cannot
        // loop on this one.
        i = end;
        // A one-letter word is never wrong.
        if (word.size() < 2 || m_ignoreAll.contains(word) || dictionaries.IsWordCorrect(word))
            continue;
        QString replacement;
        bool found = false;
        // A word answered with ReplaceAll is corrected without the dialog. It therefore never
        // reaches the append below again, and the list holds one pair per word.
        for (const auto& pair : std::as_const(m_replaceAll))
            if (pair.first == word) {
                replacement = pair.second;
                found = true;
            }
        if (!found) {
            SpellDialogRecord record;
            record.text = text;
            record.start = start;
            record.length = int(word.size());
            record.word = word;
            record.suggestions = dictionaries.Suggest(word);
            // The first suggestion is preset as the answer; without suggestions this is an empty
            // string.
            record.replacement = record.suggestions.value(0);
            if (fw::ui::RunDialog(SpellDialogRecord::kTemplate, record) != fw::IDOK)
                return kCancelled;
            // A continue here goes on with the next word of the outer loop, while a break leaves
            // the switch and takes the replacement.
            switch (record.action) {
            case SpellDialogRecord::Action::Ignore:
                continue;
            case SpellDialogRecord::Action::IgnoreAll:
                m_ignoreAll.append(word);
                continue;
            case SpellDialogRecord::Action::AddToDictionary:
                dictionaries.AddUserWord(word);
                continue;
            case SpellDialogRecord::Action::ReplaceAll:
                m_replaceAll.append({word, record.replacement});
                break;
            case SpellDialogRecord::Action::Replace:
                break;
            }
            replacement = record.replacement;
        }
        // Replacing a word by itself changes nothing, so the walk goes on without bothering the
        // caller.
        if (replacement == word)
            continue;
        m_hasCorrection = true;
        m_replacement = replacement;
        m_correctionStart = start;
        m_correctionLength = int(word.size());
        m_expectedText = text.left(start) + replacement + text.mid(start + word.size());
        m_resumeAt = start + int(replacement.size());
        return kCorrectionWaiting;
    }
    return kPassed;
}

int16_t SpellCheckerDriver::GetStatus() const { return m_hasCorrection ? int16_t(0) : kNothingToApply; }

bool SpellCheckerDriver::GetCorrection(QString& replacement, int16_t& start, int16_t& length)
{
    // The results are 16 bits wide, so a position or length above 32767 cannot be handed over.
    if (!m_hasCorrection || m_correctionStart > 0x7FFF || m_correctionLength > 0x7FFF)
        return false;
    replacement = m_replacement;
    start = int16_t(m_correctionStart);
    length = int16_t(m_correctionLength);
    m_hasCorrection = false;
    return true;
}

namespace {

// Whether a word ending in this character is read with a final consonant, and whether that
// consonant is ㄹ (which takes 로, not 으로).
bool EndsWithConsonant(char16_t last, bool* rieul)
{
    *rieul = false;
    if (last >= 0xAC00 && last <= 0xD7A3) {
        // Syllables are ordered in blocks of 28, one for each final, with 0 for none. 말 is U+B9D0,
        // at offset 3536, and 3536 % 28 = 8, the final ㄹ; 나 gives 0.
        const int final = (last - 0xAC00) % 28;
        *rieul = final == 8;
        return final != 0;
    }
    if (last >= 0x3131 && last <= 0x314E) {
        // A consonant letter is read by its name, which ends in that consonant.
        *rieul = last == 0x3139;
        return true;
    }
    if (last >= '0' && last <= '9') {
        // 영 일 이 삼 사 오 육 칠 팔 구
        static constexpr bool kConsonant[10] = {true, true, false, true, false, false, true, true, true, false};
        *rieul = last == '1' || last == '7' || last == '8';
        return kConsonant[last - '0'];
    }
    switch (last) {
    // L and R are read 엘 and 알, ending in ㄹ; M and N are read 엠 and 엔. The remaining characters
    // are treated as ending in a vowel.
    case 'L': case 'l': case 'R': case 'r':
        *rieul = true;
        return true;
    case 'M': case 'm': case 'N': case 'n':
        return true;
    default:
        return false;
    }
}

struct PostpositionPair {
    const char16_t* afterConsonant;
    const char16_t* afterVowel;
};

// Longer forms first, so that 이나 is not taken for 이.
constexpr PostpositionPair kPairs[] = {
    {u"이라고", u"라고"}, {u"으로", u"로"}, {u"이나", u"나"}, {u"이랑", u"랑"}, {u"이며", u"며"},
    {u"이여", u"여"}, {u"과", u"와"}, {u"은", u"는"}, {u"을", u"를"}, {u"이", u"가"}, {u"아", u"야"},
};

} // namespace

QString FitPostposition(char16_t last, const QString& particle, int* matched)
{
    bool rieul = false;
    const bool consonant = EndsWithConsonant(last, &rieul);
    for (const PostpositionPair& pair : kPairs) {
        const QString c = QString::fromUtf16(pair.afterConsonant);
        const QString v = QString::fromUtf16(pair.afterVowel);
        int length = 0;
        // Either form is recognised, whether or not it suits the word. The length is that of the
        // form found, which can differ from the one returned: after 말, 으로 gives 로 with a length of
        // 2.
        if (particle.startsWith(c))
            length = int(c.size());
        else if (particle.startsWith(v))
            length = int(v.size());
        else
            continue;
        if (matched)
            *matched = length;
        // A final ㄹ counts as a vowel for this pair alone; 말 takes 로, but still 은 and not 는.
        const bool takesVowelForm = !consonant || (rieul && c == QStringLiteral("으로"));
        return takesVowelForm ? v : c;
    }
    if (matched)
        *matched = 0;
    return {};
}

bool SpellCheckerDriver::CorrectSuffix(const QString& word, int16_t firstLength, const QString& text, QString& result)
{
    // A first length equal to the text's length passes, but leaves no particle and so ends in
    // false below.
    if (!m_open || word.isEmpty() || firstLength < 0 || firstLength > text.size())
        return false;
    // The first length belongs to the old word in the text, not to the new one. With 학교, 2 and
    // "학생은 간다" the rest is "은 간다", the form 는 replaces one character, and the result is "학교는 간다".
    const QString rest = text.mid(firstLength);
    int matched = 0;
    const QString form = FitPostposition(word.back().unicode(), rest, &matched);
    if (form.isEmpty())
        return false;
    result = word + form + rest.mid(matched);
    return true;
}
