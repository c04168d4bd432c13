#include "automation/dispatchtable.h"

#include <set>
#include <string>

#include <QDBusObjectPath>
#include <QXmlStreamReader>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "automation/tcif.h"
#include "framework/prompt.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(DispatchTable, BindingByNameAndByIdReachTheSameEntry)
{
    ASSERT_EQ(DispatchEntries().size(), 470u);
    const struct {
        const char* name;
        int dispid;
    } cases[] = {{"TableNameEx", 1}, {"GetPageCount", 28}, {"InsertChar", 146}, {"InsertString", 147},
                 {"SetConnectPoint", 419}, {"ExtractingOLE", 466}, {"GetExtractOleFileNames", 470}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TCDispatchEntry* byName = DispatchEntryByName(c.name);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName->dispid, c.dispid);
        EXPECT_EQ(DispatchEntry(c.dispid), byName);
    }
    EXPECT_EQ(DispatchEntry(0), nullptr);
    EXPECT_EQ(DispatchEntry(471), nullptr);
    std::set<std::string_view> names;
    for (const TCDispatchEntry& e : DispatchEntries())
        EXPECT_TRUE(names.insert(e.name).second) << e.name << " is named twice";
    EXPECT_TRUE(DispatchEntry(1)->isProperty);
}

// Every entry is either built here or listed with the family that will build it; a list that
// leaves one out, or lists one that is built, fails.
TEST(DispatchTable, EveryEntryIsBuiltOrListedUnbuilt)
{
    EXPECT_THAT(CheckDispatchWiring(), IsEmpty());
    std::vector<TCUnbuiltMethod> lacking(UnbuiltMethods().begin(), UnbuiltMethods().end());
    ASSERT_FALSE(lacking.empty());
    const std::string left = std::string(lacking.front().name);
    lacking.erase(lacking.begin());
    EXPECT_THAT(CheckDispatchWiring(lacking, &TC_IF::IsBuilt),
                ElementsAre(left + ": neither built nor listed as unbuilt"));
    std::vector<TCUnbuiltMethod> doubled(UnbuiltMethods().begin(), UnbuiltMethods().end());
    doubled.push_back({147, "InsertString", "text"});
    EXPECT_THAT(CheckDispatchWiring(doubled, &TC_IF::IsBuilt),
                ElementsAre("InsertString: built and listed as unbuilt", "InsertString: its owner text has no entry point"));
}

// The introspection lists the 469 methods in table order with their mapped signatures (the
// result first among the outputs, then the by-reference values), the property and the signals.
TEST(DispatchTable, IntrospectionFollowsTheTable)
{
    QXmlStreamReader xml(QStringLiteral("<node>") + DispatchIntrospection() + QStringLiteral("</node>"));
    struct Method {
        QString name, in, out;
    };
    std::vector<Method> methods;
    QStringList properties, signalNames;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("method"))
            methods.push_back({a.value("name").toString(), {}, {}});
        else if (xml.name() == QLatin1String("arg") && !methods.empty() && a.hasAttribute("direction"))
            (a.value("direction") == QLatin1String("in") ? methods.back().in : methods.back().out) += a.value("type").toString();
        else if (xml.name() == QLatin1String("property"))
            properties << a.value("name").toString() + QLatin1Char(':') + a.value("type").toString() + QLatin1Char(':')
                              + a.value("access").toString();
        else if (xml.name() == QLatin1String("signal"))
            signalNames << a.value("name").toString();
    }
    ASSERT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    ASSERT_GE(methods.size(), 469u);
    for (int i = 0; i < 469; ++i)
        ASSERT_EQ(methods[size_t(i)].name.toStdString(), DispatchEntry(i + 2)->name) << "position " << i;
    const auto signature = [&](const char* name) {
        for (const Method& m : methods)
            if (m.name == QLatin1String(name))
                return m.in + QLatin1Char('>') + m.out;
        return QString();
    };
    EXPECT_EQ(signature("InsertChar"), "in>i");
    EXPECT_EQ(signature("GetDocPath"), "is>is");                  // I4, PBSTR → BOOL, then the path
    EXPECT_EQ(signature("SaveAsMultiTiff"), "ssid>i");            // R4 as a double
    EXPECT_EQ(signature("FI_GetChartDispatch"), "i>o");
    EXPECT_EQ(signature("CellResize"), "iaynn>i");
    EXPECT_EQ(signature("CallById"), "iav>av");
    EXPECT_THAT(properties, ElementsAre("TableNameEx:s:readwrite"));
    EXPECT_THAT(signalNames, ElementsAre("Event", "DataChange", "ClientMessage"));
    EXPECT_EQ(signature("TakePicture"), "i>ay");
}

// A call converts its arguments by the table; one that cannot be converted runs nothing.
TEST(DispatchTable, CallsConvertArgumentsOrRefuseThemWhole)
{
    TC_IF object;
    QVariantList out;
    EXPECT_EQ(object.Call(146, {-1, QStringLiteral("x")}, out), TCCallStatus::TypeMismatch);
    EXPECT_EQ(object.Call(146, {-1, 70000}, out), TCCallStatus::TypeMismatch);
    EXPECT_EQ(object.Call(146, {-1}, out), TCCallStatus::BadArgumentCount);
    EXPECT_EQ(object.Call(471, {}, out), TCCallStatus::UnknownMethod);
    // A numeric text converts, as a number does.
    ASSERT_EQ(object.Call(146, {QStringLiteral("-1"), QStringLiteral("65")}, out), TCCallStatus::Ok);
    EXPECT_THAT(out, ElementsAre(QVariant(0)));
    // The by-reference path comes back as it went, unwritten: no document.
    ASSERT_EQ(object.Call(30, {-1, QStringLiteral("kept")}, out), TCCallStatus::Ok);
    EXPECT_THAT(out, ElementsAre(QVariant(0), QVariant(QStringLiteral("kept"))));
    // The property reads empty.
    ASSERT_EQ(object.Call(1, {}, out), TCCallStatus::Ok);
    EXPECT_THAT(out, ElementsAre(QVariant(QString())));
}

// Without documents every entry answers its failure value (the entries without behaviour of
// their own answer what they always answer), and nothing asks the user anything but the
// script's own message box.
TEST(DispatchTable, WithoutDocumentsEveryEntryAnswersItsFailureValue)
{
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    TC_IF object;
    // Window, zoom and selection requests that nothing open leaves answered, and the label tool's
    // code for an empty path.
    const std::set<std::string_view> alwaysTrue = {"RemoveEvent",   "HyperlinkFrame",    "PutStyleSheet",
                                                   "SetConnectPoint", "ShowWindow",       "SelectDocument",
                                                   "MaxHorizontalZoom", "MaxVerticalZoom", "MaxBodyZoom",
                                                   "UpdateDisplay", "SelectAll",          "AppendClientWnd",
                                                   "GetLabelInfoToFile", "FI_ShowRecName"};
    for (const TCDispatchEntry& e : DispatchEntries()) {
        SCOPED_TRACE(std::string(e.name));
        QVariantList args;
        for (int i = 0; i < e.paramCount; ++i) {
            switch (e.params[size_t(i)].type) {
            case TCVarType::Str: args << QString(); break;
            case TCVarType::Unknown: args << QByteArray(); break;
            case TCVarType::Dispatch: args << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))); break;
            default: args << (i == 0 ? -1 : 0); break;
            }
        }
        QVariantList out;
        ASSERT_EQ(object.Call(e.dispid, args, out), TCCallStatus::Ok);
        if (e.result == TCVarType::None)
            continue;
        ASSERT_FALSE(out.isEmpty());
        const QVariant expected = alwaysTrue.count(e.name) ? QVariant(1) : TC_IF::FailureValue(e);
        EXPECT_EQ(out.front().toInt(), expected.toInt());
        EXPECT_EQ(out.front().toString(), expected.toString());
    }
    EXPECT_EQ(prompts.Shown().size(), 1u); // DisplayMessage's box
}

} // namespace
