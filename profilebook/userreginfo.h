// CUserRegInfo: the current user's information (name, resident number, birthday and anniversary
// with their lunar flags, addresses, numbers, e-mail, group, department, ten free values) by index
// 0 to 31, in a store of its own: the file "User Info 2005" in the user's config folder
// (mirview/userinfo, 0700; the file 0600, rewritten through a temporary file and a rename), which
// holds the key's values with their names and types (text, 8-byte date, 4-byte number). No value
// is ever logged. Plus the formatters that turn the stored dates into Korean date texts, through
// the lunar calendar where the user marked a date lunar. Move-only; a fresh object per task; the
// user-interface thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class CUserRegInfo {
public:
    static constexpr int kValueCount = 32;
    static constexpr char kKey[] = "Software\\Orvanta\\User Info 2005";

    CUserRegInfo() = default;
    ~CUserRegInfo() { Close(); }
    CUserRegInfo(const CUserRegInfo&) = delete;
    CUserRegInfo& operator=(const CUserRegInfo&) = delete;
    CUserRegInfo(CUserRegInfo&& other) noexcept;
    CUserRegInfo& operator=(CUserRegInfo&& other) noexcept;

    // The store's file and folder.
    static QString StorePath();
    static QString StoreFolder();
    static const char* ValueName(int index);

    int OpenRead();
    int OpenWrite();
    void Close();
    bool IsOpen() const { return m_key != Key::None; }

    int GetValue(int index, QString& text) const;
    // size is the buffer's size in bytes.
    int GetValue(int index, char16_t* buffer, int size) const;
    int GetValue(int index, double& date) const;
    int GetValue(int index, int& number) const;
    int SetValue(int index, const char16_t* text);
    int SetValue(int index, const QString& text);
    int SetValue(int index, double date);
    int SetValue(int index, int number);

    // selector nonzero: the birthday (values 2, 3); zero: the anniversary (values 4, 5).
    int GetDayRaw(int selector, double& date, int& lunar) const;
    int GetYearMonthDay(int selector, QString& text) const;
    int GetYearMonthDayEx(int selector, QString& text) const;
    int GetMonthDay(int selector, QString& text) const;
    int GetMonthDayEx(int selector, QString& text) const;
    // Buffer forms: at least 18 characters; unchanged on failure.
    int GetYearMonthDay(int selector, char16_t* buffer) const;
    int GetYearMonthDayEx(int selector, char16_t* buffer) const;
    int GetMonthDay(int selector, char16_t* buffer) const;
    int GetMonthDayEx(int selector, char16_t* buffer) const;

    // GetMonthDay's text of a stored date in a given current year.
    static QString MonthDayIn(double date, int lunar, int currentYear);

private:
    enum class Key { None, Read, Write };
    struct Value {
        int type = 0;
        QByteArray data;
    };
    std::optional<Value> Read(int index) const;
    template <typename T>
    int ReadFixed(int index, int type, T& out) const;
    // The stored date and lunar flag: -1 unreadable, 0 no date, 1 a date; text emptied.
    int ReadDay(int selector, QString& text, double& date, int& lunar) const;
    int FormatDay(int selector, QString& text, QString (*format)(double date, int lunar)) const;
    int ToBuffer(int (CUserRegInfo::*format)(int, QString&) const, int selector, char16_t* buffer) const;
    int Write(int index, int type, const QByteArray& data);

    Key m_key = Key::None;
};
