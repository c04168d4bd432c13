/*
 * Collects the settings for a mail merge or a label merge in a wizard and then starts the run. The
 * two menu handlers put a MergeRunInfo on the stack, point a record at it and run the registered
 * wizard over that record. The pages keep their state in widgets, and the record's targets are
 * written in one go when the wizard is accepted, so Cancel changes nothing. Both wizards share the
 * page class, the path row and the record table, and their pages enable the Next and Finish
 * buttons through small functions set on each page.
 */
#include "dialogs/mergewizards.h"

#include <functional>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

#include "app/appservices.h"
#include "app/mainframe.h"
#include "app/zelapp.h"
#include "docfile/zeldoc.h"
#include "fields/mergerun.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "model/labelsheet.h"
#include "outside/cnvttxt/cnvttxt.h"
#include "view/zelview.h"

namespace {

QString S(unsigned id) { return fw::LoadResourceString(id); }

// A wizard page whose completeness and next page the wizard decides.
class Page : public QWizardPage {
public:
    // Both functions are optional. Without complete the page always lets the user go on, and
    // without next QWizard moves to the next higher page id.
    std::function<bool()> complete;
    std::function<int()> next;
    bool isComplete() const override { return complete ? complete() : true; }
    int nextId() const override { return next ? next() : QWizardPage::nextId(); }
    // QWizard does not poll isComplete, so whatever alters a page's answer has to call this or the
    // buttons keep their old state.
    void Changed() { emit completeChanged(); }
};

// The wizard takes ownership of the page through setPage.
Page* NewPage(QWizard* w, int id, unsigned title, unsigned subtitle)
{
    auto* p = new Page;
    p->setTitle(S(title));
    p->setSubTitle(S(subtitle));
    w->setPage(id, p);
    return p;
}

// A path box with a browse button.
QLineEdit* PathRow(QWidget* parent, QLayout* layout, const QString& name, unsigned filter, unsigned label)
{
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(S(label));
    auto* browse = new QPushButton(S(24571), parent);
    row->addWidget(edit, 1);
    row->addWidget(browse);
    static_cast<QBoxLayout*>(layout)->addLayout(row);
    QObject::connect(browse, &QPushButton::clicked, edit, [edit, filter] {
        const QString chosen = QFileDialog::getOpenFileName(edit->window(), QString(), edit->text(), S(filter));
        // A cancelled file dialog returns an empty string, which must not wipe the path already
        // there.
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    return edit;
}

// The data file's columns and records, each record ticked to be merged (all at first).
class RecordTable {
public:
    QLineEdit* path = nullptr;
    QTableWidget* table = nullptr;
    QLabel* problem = nullptr;

    void Build(Page* page, QVBoxLayout* layout)
    {
        path = PathRow(page, layout, QStringLiteral("dataPath"), 24573, 24555);
        table = new QTableWidget(page);
        table->setObjectName(QStringLiteral("records"));
        // Stops the cell text from being edited. Ticking still works, since check boxes do not
        // depend on the edit triggers.
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        layout->addWidget(table, 1);
        problem = new QLabel(page);
        layout->addWidget(problem);
        // Runs on every change of the text, typing included, so a half-typed path is tried too and
        // shows the problem text until it names a readable source.
        QObject::connect(path, &QLineEdit::textChanged, page, [this, page] {
            Load();
            page->Changed();
        });
        // Ticking or clearing a record changes Ticked, and with it whether the page is complete.
        QObject::connect(table, &QTableWidget::itemChanged, page, [page] { page->Changed(); });
    }
    void Load()
    {
        QStringList columns;
        uint32_t count = 0;
        const bool ok = !path->text().isEmpty() && cnvttxt::DescribeSource(path->text(), columns, count);
        // An empty path is not reported as a problem; the page is simply incomplete.
        problem->setText(ok || path->text().isEmpty() ? QString() : S(24577));
        // Every setItem below would emit itemChanged and make the page count its ticks again. The
        // caller sends a single Changed after Load instead.
        const QSignalBlocker block(table);
        // Clearing drops items and headers but keeps the table's size, so both counts are set
        // again below, to 0 when the source could not be read.
        table->clear();
        // A run takes at most this many records; more are not listed.
        const int rows = ok ? int(std::min<uint32_t>(count, MergeRunInfo::kMaxRecords)) : 0;
        table->setColumnCount(ok ? int(columns.size()) : 0);
        // Labels beyond the current column count are dropped, so the count has to be set first.
        table->setHorizontalHeaderLabels(columns);
        table->setRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < int(columns.size()); ++c) {
                QString value;
                // Record numbers start at 1 while table rows start at 0.
                cnvttxt::ConvertTxtFile(uint32_t(r + 1), path->text(), columns[c], value);
                auto* item = new QTableWidgetItem(value);
                // The first column carries the tick for the whole record, and Ticked and Fill look
                // there.
                if (c == 0) {
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(Qt::Checked);
                }
                table->setItem(r, c, item);
            }
            if (columns.isEmpty()) {
                auto* item = new QTableWidgetItem(QString::number(r + 1));
                item->setCheckState(Qt::Checked);
                table->setItem(r, 0, item);
            }
        }
    }
    int Ticked() const
    {
        int n = 0;
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0) && table->item(r, 0)->checkState() == Qt::Checked)
                ++n;
        return n;
    }
    // Packs the ticked rows as record numbers starting at 1. With rows 0 and 2 ticked out of
    // three, records starts with 1, 3 and count is 2; entries from count on are not touched.
    void Fill(MergeRunInfo& info) const
    {
        info.dataPath = path->text();
        int n = 0;
        for (int r = 0; r < table->rowCount() && n < MergeRunInfo::kMaxRecords; ++r)
            if (table->item(r, 0) && table->item(r, 0)->checkState() == Qt::Checked)
                info.records[size_t(n++)] = uint16_t(r + 1);
        info.count = n;
    }
};

// The order matters: QWizard starts at the lowest id and by default goes on to the next higher
// one. The mail wizard uses the first three, the label wizard leaves out kOutputPage.
enum { kFormPage, kDataPage, kOutputPage, kLabelPage };

// The catalogue's sections and keys as "section / key" entries.
struct CatalogueEntry {
    QString section;
    QString key;
};
// Gathers section and key names alone; the value of a chosen entry is read later through
// ReadLabelCatalogValue. An empty path, a file that does not open or one above 8 MB (8 << 20 =
// 8388608 bytes) gives an empty list, and the label page then offers just its fixed first entry.
std::vector<CatalogueEntry> ReadCatalogue(const QString& path)
{
    std::vector<CatalogueEntry> out;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > (8 << 20))
        return out;
    QString section;
    for (QString line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return left by splitting CRLF text at the line feed.
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed();
        } else if (!section.isEmpty() && !line.startsWith(QLatin1Char(';')) && line.indexOf(QLatin1Char('=')) > 0) {
            out.push_back({section, line.left(line.indexOf(QLatin1Char('='))).trimmed()});
        }
    }
    return out;
}

} // namespace

// The record is captured by reference, and its info pointer is dereferenced on acceptance without
// a check, so both must be valid until the wizard is gone. The caller owns the wizard, which has
// no parent.
QWizard* CreateMailMergeWizard(TCMailMergeWizardRecord& r)
{
    auto* w = new QWizard;
    w->setObjectName(QString::number(TCMailMergeWizardRecord::kTemplateId));
    w->setWindowTitle(S(24550));

    Page* form = NewPage(w, kFormPage, 24552, 24553);
    auto* formLayout = new QVBoxLayout(form);
    auto* useActive = new QCheckBox(S(24554), form);
    useActive->setObjectName(QStringLiteral("useActive"));
    // The active document can serve as the form if it has merge fields; it is then also the
    // default, and the path box starts disabled.
    useActive->setEnabled(r.activeHasMergeFields);
    useActive->setChecked(r.activeHasMergeFields);
    formLayout->addWidget(useActive);
    QLineEdit* formPath = PathRow(form, formLayout, QStringLiteral("formPath"), 24572, 24552);
    formPath->setEnabled(!useActive->isChecked());
    QObject::connect(useActive, &QCheckBox::toggled, form, [form, formPath](bool on) {
        formPath->setEnabled(!on);
        form->Changed();
    });
    QObject::connect(formPath, &QLineEdit::textChanged, form, [form] { form->Changed(); });
    // Either source is enough: the active document or a path that is not empty. Whether the file
    // exists is not tested here.
    form->complete = [useActive, formPath] { return useActive->isChecked() || !formPath->text().isEmpty(); };

    Page* data = NewPage(w, kDataPage, 24555, 24556);
    auto* dataLayout = new QVBoxLayout(data);
    auto records = std::make_shared<RecordTable>();
    records->Build(data, dataLayout);
    // At least one ticked record is needed, so a missing or unreadable data file also blocks this
    // page.
    data->complete = [records] { return records->Ticked() > 0; };

    Page* output = NewPage(w, kOutputPage, 24559, 24559);
    auto* outLayout = new QVBoxLayout(output);
    auto* toNew = new QRadioButton(S(24560), output);
    auto* toPrint = new QRadioButton(S(24561), output);
    toNew->setObjectName(QStringLiteral("outputNew"));
    toPrint->setObjectName(QStringLiteral("outputPrint"));
    toNew->setChecked(true);
    outLayout->addWidget(toNew);
    outLayout->addWidget(toPrint);
    // An id of -1 marks the last page, which gets the Finish button.
    output->next = [] { return -1; };

    QObject::connect(w, &QWizard::accepted, w, [&r, useActive, formPath, records, toPrint] {
        MergeRunInfo& info = *r.info;
        info.useActive = useActive->isChecked() ? 1 : 0;
        // A path typed before the box was ticked is dropped, so the run never gets both sources.
        info.formPath = info.useActive ? QString() : formPath->text();
        records->Fill(info);
        info.output = toPrint->isChecked() ? MergeRunInfo::kPrint : MergeRunInfo::kNewDocument;
    });
    return w;
}

// Accepting dereferences the record's info and label, and start as well when a merge was chosen,
// so the caller must supply them. The first page decides the route: a label template skips the
// data page, a merge passes through it.
QWizard* CreateLabelMergeWizard(TCLabelMergeWizardRecord& r)
{
    auto* w = new QWizard;
    w->setObjectName(QString::number(TCLabelMergeWizardRecord::kTemplateId));
    w->setWindowTitle(S(24551));

    Page* form = NewPage(w, kFormPage, 24574, 24575);
    auto* formLayout = new QVBoxLayout(form);
    auto* makeTemplate = new QCheckBox(S(24570), form);
    makeTemplate->setObjectName(QStringLiteral("template"));
    formLayout->addWidget(makeTemplate);
    auto* useActive = new QCheckBox(S(24554), form);
    useActive->setObjectName(QStringLiteral("useActive"));
    useActive->setEnabled(r.activeIsLabelSheet);
    useActive->setChecked(r.activeIsLabelSheet);
    formLayout->addWidget(useActive);
    QLineEdit* formPath = PathRow(form, formLayout, QStringLiteral("formPath"), 24572, 24574);
    formPath->setEnabled(!useActive->isChecked());
    for (QCheckBox* box : {makeTemplate, useActive})
        QObject::connect(box, &QCheckBox::toggled, form, [form, formPath, useActive, makeTemplate] {
            formPath->setEnabled(!useActive->isChecked() && !makeTemplate->isChecked());
            useActive->setEnabled(!makeTemplate->isChecked() && useActive->isEnabled());
            form->Changed();
        });
    QObject::connect(formPath, &QLineEdit::textChanged, form, [form] { form->Changed(); });
    form->complete = [makeTemplate, useActive, formPath] {
        return makeTemplate->isChecked() || useActive->isChecked() || !formPath->text().isEmpty();
    };
    // A template needs no records, so the route goes straight to the label layout. The accepted
    // handler likewise returns before it reads the record table in that case.
    form->next = [makeTemplate] { return makeTemplate->isChecked() ? int(kLabelPage) : int(kDataPage); };

    Page* data = NewPage(w, kDataPage, 24555, 24556);
    auto* dataLayout = new QVBoxLayout(data);
    auto records = std::make_shared<RecordTable>();
    records->Build(data, dataLayout);
    data->complete = [records] { return records->Ticked() > 0; };
    data->next = [] { return int(kLabelPage); };

    Page* layoutPage = NewPage(w, kLabelPage, 24562, 24563);
    auto* labelLayout = new QFormLayout(layoutPage);
    auto* catalogue = new QComboBox(layoutPage);
    catalogue->setObjectName(QStringLiteral("catalogue"));
    const QString cataloguePath = LabelCatalogPath();
    const auto entries = std::make_shared<std::vector<CatalogueEntry>>(ReadCatalogue(cataloguePath));
    // This entry stands for no catalogue choice and shifts the rest by one: combo index 3 is
    // entries[2].
    catalogue->addItem(S(24565));
    for (const CatalogueEntry& e : *entries)
        catalogue->addItem(e.section + QStringLiteral(" / ") + e.key);
    labelLayout->addRow(S(24564), catalogue);
    // One string holds the ten captions, separated by commas. If it has fewer, value() gives an
    // empty caption for the rest.
    const QStringList measureNames = S(24576).split(QLatin1Char(','));
    // Paper width and height, columns, rows, margins, label size, pitches, as the definition
    // holds them.
    auto measures = std::make_shared<std::vector<QDoubleSpinBox*>>();
    for (int i = 0; i < 10; ++i) {
        auto* box = new QDoubleSpinBox(layoutPage);
        box->setObjectName(QStringLiteral("measure%1").arg(i));
        // Boxes 2 and 3 are whole numbers from 1 to 255, because they end up in uint8_t members.
        // The others run from 0 to 100 with three decimals.
        box->setDecimals(i == 2 || i == 3 ? 0 : 3);
        box->setRange(i == 2 || i == 3 ? 1 : 0, i == 2 || i == 3 ? 255 : 100);
        labelLayout->addRow(measureNames.value(i), box);
        measures->push_back(box);
    }
    // The two byte members sit between m_values[1] and m_values[2] in box order, so from box 4 on
    // the index is two higher than in m_values: box 6 shows m_values[4]. The accepted handler does
    // the reverse, and the two must stay in step.
    const auto show = [measures](const CLabel& l) {
        const float values[10] = {l.m_values[0], l.m_values[1], float(l.m_byteC), float(l.m_byteD), l.m_values[2],
                                  l.m_values[3], l.m_values[4], l.m_values[5], l.m_values[6], l.m_values[7]};
        for (int i = 0; i < 10; ++i)
            (*measures)[size_t(i)]->setValue(double(values[i]));
    };
    // Without a label sheet the boxes stay at their minimum, so the page is incomplete until sizes
    // are entered or a catalogue entry is picked.
    if (r.label && r.label->IsLabelSheet())
        show(*r.label);
    // Keeps the whole label behind the boxes, including whatever they do not show, so that
    // acceptance starts from the catalogue entry or the caller's label and not from a blank one.
    auto chosen = std::make_shared<CLabel>(r.label ? *r.label : CLabel());
    QObject::connect(catalogue, &QComboBox::currentIndexChanged, layoutPage,
                     [entries, cataloguePath, chosen, show](int index) {
                         // Going back to the first entry leaves the measures and the chosen label
                         // as they are.
                         if (index < 1 || index > int(entries->size()))
                             return;
                         const CatalogueEntry& e = (*entries)[size_t(index - 1)];
                         CLabel parsed;
                         parsed.ParseDefinition(ReadLabelCatalogValue(cataloguePath, e.section, e.key));
                         *chosen = parsed;
                         show(parsed);
                     });
    auto* start = new QSpinBox(layoutPage);
    start->setObjectName(QStringLiteral("start"));
    start->setRange(0, 9999);
    labelLayout->addRow(S(24566), start);
    auto* copies = new QSpinBox(layoutPage);
    copies->setObjectName(QStringLiteral("copies"));
    copies->setRange(1, 9999);
    labelLayout->addRow(S(24567), copies);
    auto* together = new QRadioButton(S(24568), layoutPage);
    auto* turns = new QRadioButton(S(24569), layoutPage);
    together->setObjectName(QStringLiteral("orderTogether"));
    turns->setObjectName(QStringLiteral("orderTurns"));
    together->setChecked(true);
    labelLayout->addRow(together);
    labelLayout->addRow(turns);
    // Paper size and label size must be above zero. Margins and pitches may be zero, and columns
    // and rows cannot fall below 1 in their boxes.
    layoutPage->complete = [measures] {
        return (*measures)[0]->value() > 0 && (*measures)[1]->value() > 0 && (*measures)[6]->value() > 0 &&
               (*measures)[7]->value() > 0;
    };
    // Filling the boxes from the catalogue also passes through here, so picking an entry can
    // complete the page at once.
    for (QDoubleSpinBox* box : *measures)
        QObject::connect(box, &QDoubleSpinBox::valueChanged, layoutPage, [layoutPage] { layoutPage->Changed(); });
    layoutPage->next = [] { return -1; };

    QObject::connect(w, &QWizard::accepted, w,
                     [&r, makeTemplate, useActive, formPath, records, measures, chosen, start, copies, turns] {
                         MergeRunInfo& info = *r.info;
                         CLabel& l = *r.label;
                         // The chosen label goes in first and the boxes are written over it, so
                         // measures edited after picking an entry win. They come back rounded to
                         // the boxes' three decimals: 0.66667 is stored as 0.667.
                         l = *chosen;
                         const auto v = [&](int i) { return float((*measures)[size_t(i)]->value()); };
                         l.m_kind = 1;
                         l.m_values[0] = v(0);
                         l.m_values[1] = v(1);
                         l.m_byteC = uint8_t(v(2));
                         l.m_byteD = uint8_t(v(3));
                         // Boxes 4 to 9 go to m_values[2] to m_values[7].
                         for (int i = 4; i < 10; ++i)
                             l.m_values[size_t(i - 2)] = v(i);
                         // For a template just the label and the output kind are passed back;
                         // source, records, copies and start keep the caller's values.
                         if (makeTemplate->isChecked()) {
                             info.output = MergeRunInfo::kLabelTemplate;
                             return;
                         }
                         info.useActive = useActive->isChecked() ? 1 : 0;
                         info.formPath = info.useActive ? QString() : formPath->text();
                         records->Fill(info);
                         info.output = MergeRunInfo::kNewDocument;
                         info.copies = copies->value();
                         // The two order buttons exclude each other, so reading one is enough: 1
                         // for turns, 0 for together.
                         info.labelOrder = turns->isChecked() ? 1 : 0;
                         *r.start = start->value();
                     });
    return w;
}

// The runners check the record's pointers before building a wizard, because the accepted handlers
// use them unchecked. A missing pointer or no screen counts as Cancel.
void RegisterMergeWizards()
{
    fw::ui::RegisterDialog<TCMailMergeWizardRecord>(TCMailMergeWizardRecord::kTemplateId,
                                                    [](TCMailMergeWizardRecord& r) {
                                                        if (!ScreenAvailable() || !r.info)
                                                            return int(fw::IDCANCEL);
                                                        std::unique_ptr<QWizard> w(CreateMailMergeWizard(r));
                                                        return w->exec() == QDialog::Accepted ? int(fw::IDOK)
                                                                                              : int(fw::IDCANCEL);
                                                    });
    fw::ui::RegisterDialog<TCLabelMergeWizardRecord>(TCLabelMergeWizardRecord::kTemplateId,
                                                     [](TCLabelMergeWizardRecord& r) {
                                                         if (!ScreenAvailable() || !r.info || !r.label || !r.start)
                                                             return int(fw::IDCANCEL);
                                                         std::unique_ptr<QWizard> w(CreateLabelMergeWizard(r));
                                                         return w->exec() == QDialog::Accepted ? int(fw::IDOK)
                                                                                               : int(fw::IDCANCEL);
                                                     });
}

namespace {

// Lets the menu handlers answer an unregistered wizard with a message, while a cancelled one ends
// silently.
bool WizardAvailable(int templateId)
{
    for (int id : fw::ui::RegisteredDialogTemplates())
        if (id == templateId)
            return true;
    return false;
}

void Say(unsigned id) { AppMessageBox(fw::LoadResourceString(id), fw::MB_OK | fw::MB_ICONEXCLAMATION); }

// The active document window fills the main frame's document area while the copies are made.
// The MDI area has no maximise request of its own: its active window is maximised directly.
void MaximiseActiveWindow()
{
    CMainFrame* frame = TheApp().GetMainFrame();
    QMdiSubWindow* child = frame && frame->MdiArea() ? frame->MdiArea()->activeSubWindow() : nullptr;
    if (!child)
        return;
    child->showMaximized();
    child->update();
    if (CZelView* view = frame->GetActiveView(); view && view->viewport())
        view->viewport()->update();
}

} // namespace

// The record points at a local MergeRunInfo, which works because RunDialog has finished with it
// before the function returns. The window is maximised after the wizard is accepted and before the
// run, so Cancel leaves the windows as they were.
void OnMailMerge(CZelView& view)
{
    CZelDoc* doc = view.GetDocument();
    MergeRunInfo info;
    TCMailMergeWizardRecord record;
    record.info = &info;
    record.activeHasMergeFields = HasMergeFields(doc);
    if (!WizardAvailable(TCMailMergeWizardRecord::kTemplateId)) {
        Say(9016);
        return;
    }
    if (fw::ui::RunDialog(TCMailMergeWizardRecord::kTemplateId, record) != fw::IDOK)
        return;
    MaximiseActiveWindow();
    RunMailMerge(info, doc);
}

void OnLabelMerge(CZelView& view)
{
    CZelDoc* doc = view.GetDocument();
    MergeRunInfo info;
    CLabel label;
    // The wizard works on a copy, so its edits do not reach the document's own label. A document
    // without a label sheet leaves the label at its defaults.
    if (doc && doc->GetLabel() && doc->GetLabel()->IsLabelSheet())
        label.CopyFrom(*doc->GetLabel());
    int start = 0;
    TCLabelMergeWizardRecord record;
    record.info = &info;
    record.label = &label;
    record.start = &start;
    record.activeIsLabelSheet = doc && doc->IsLabelDocument();
    if (!WizardAvailable(TCLabelMergeWizardRecord::kTemplateId)) {
        Say(9021);
        return;
    }
    if (fw::ui::RunDialog(TCLabelMergeWizardRecord::kTemplateId, record) != fw::IDOK)
        return;
    // A template is made from the label alone, while a merge also needs the run settings and the
    // start value. A failure of either shows its own message, and the click below still follows.
    if (info.output == MergeRunInfo::kLabelTemplate) {
        if (!MakeLabelTemplate(label, QString(), fw::LoadResourceString(9030), fw::LoadResourceString(9031)))
            Say(9022);
    } else if (!RunLabelMerge(info, label, start, doc)) {
        Say(9023);
    }
    // The active view is clicked at its corner, so that it leaves whatever mode the run left it
    // in; the release follows so that no press stays half-done in the view.
    if (CMainFrame* frame = TheApp().GetMainFrame())
        if (CZelView* active = frame->GetActiveView(); active && active->viewport()) {
            QWidget* target = active->viewport();
            const QPointF corner(0, 0);
            const QPointF global = target->mapToGlobal(corner);
            // The buttons argument is the state after the event: left held for the press, none for
            // the release. sendEvent delivers at once, so both events can live on the stack.
            QMouseEvent press(QEvent::MouseButtonPress, corner, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, corner, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &release);
        }
}
