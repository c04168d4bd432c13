// The paragraph methods: alignment, the word-protection options, margins, first-line indent, line
// and frame vertical alignment, the ten tab stops and the style, each through the editing engine,
// which decides what paragraphs it touches.
#include "automation/families.h"
#include "automation/methodhelpers.h"
#include "automation/tcif.h"
#include "editing/zelop.h"
#include "model/paraatt.h"

using namespace automation;

namespace {

// Maps the names of the paragraph methods to handlers that read a document id as argument 0 and
// further values by position. Alignment, word protection and styles call the document's TCZelOp
// directly, while indents, line alignment and tabs go through EditAttribute, which changes one
// attribute and names the changed field in a mask. Where a direct call reports a result, it tells
// that the document was found, not that text changed.
constexpr int kVerticalTop = 4324, kVerticalCentre = 4325, kVerticalBottom = 4326;

// The caret paragraph's attribute with one field changed, applied under that field's mask.
template <typename Change>
QVariant EditAttribute(QVariantList& a, uint32_t mask, Change change)
{
    // change gets the attribute being edited, so a setter can read the parts it wants to keep from
    // the same object, as the tab methods do.
    return EditParagraphAttribute(a, 0, [&](TCParaAttChange& edit) {
        change(edit.att);
        edit.mask = mask;
        return true;
    });
}

// The code is a template argument because the table's handlers have no parameter for it; the codes
// do not follow the table's order (Both is 3, Distributed 4).
template <int Code>
QVariant Align(TC_IF&, QVariantList& a)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    if (op)
        op->SetParagraphAlignment(Code);
    return Bool(op != nullptr);
}

template <int Command>
QVariant FrameVertical(TC_IF&, QVariantList& a)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    if (op)
        op->SetFrameVerticalAlignment(Command);
    return Bool(op != nullptr);
}

// With the ten slots, 0 to 9 pass; -1 and 10 are refused before the slot is used.
bool IsSlot(int slot) { return slot >= 0 && slot < TCParaAtt::kTabSlots; }

const TCFamilyMethod kMethods[] = {
    {"ParaAlignLeft", Align<0>},
    {"ParaAlignRight", Align<1>},
    {"ParaAlignCentre", Align<2>},
    {"ParaAlignDistributed", Align<4>},
    {"ParaAlignBoth", Align<3>},
    {"ParaAlignBothDistributed", Align<5>},
    {"ParaProtectHanWord",
     [](TC_IF&, QVariantList& a) {
         TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
         if (op)
             op->SetProtectHangulWords(I4(a, 1) != 0);
         return Bool(op != nullptr);
     }},
    {"ParaProtectEngWord",
     [](TC_IF&, QVariantList& a) {
         TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
         if (op)
             op->SetProtectLatinWords(I4(a, 1) != 0);
         return Bool(op != nullptr);
     }},
    {"ParaLeftMargin",
     [](TC_IF&, QVariantList& a) {
         const int16_t v = I2(a, 1);
         return EditAttribute(a, kParaMaskLeftIndent, [v](TCParaAtt& p) { p.SetLeftIndent(v); });
     }},
    {"ParaRightMargin",
     [](TC_IF&, QVariantList& a) {
         const int16_t v = I2(a, 1);
         return EditAttribute(a, kParaMaskRightIndent, [v](TCParaAtt& p) { p.SetRightIndent(v); });
     }},
    {"LineVerticalAlign",
     [](TC_IF&, QVariantList& a) {
         // Checked while still signed: -1 cast to uint8_t would become 255.
         const int16_t code = I2(a, 1);
         if (code < 0 || code > 3)
             return Bool(false);
         return EditAttribute(a, kParaMaskVerticalAlign, [code](TCParaAtt& p) { p.SetVerticalAlign(uint8_t(code)); });
     }},
    {"VerticalAlignTop", FrameVertical<kVerticalTop>},
    {"VerticalAlignCentre", FrameVertical<kVerticalCentre>},
    {"VerticalAlignBottom", FrameVertical<kVerticalBottom>},
    {"Indent",
     [](TC_IF&, QVariantList& a) {
         // The indent is argument 2; argument 1 is not read by this handler.
         const int16_t v = I2(a, 2);
         return EditAttribute(a, kParaMaskFirstIndent, [v](TCParaAtt& p) { p.SetFirstIndent(v); });
     }},
    {"Tab",
     [](TC_IF&, QVariantList& a) {
         const int slot = I2(a, 1);
         // The signed 16-bit argument is taken as unsigned, so -536 becomes 65000.
         const uint16_t pos = uint16_t(I2(a, 2));
         if (!IsSlot(slot))
             return Bool(false);
         // SetTab takes all parts of a slot, so fill and alignment are read back to keep them.
         return EditAttribute(a, kParaMaskTabs,
                              [=](TCParaAtt& p) { p.SetTab(slot, pos, p.GetTabFill(slot), p.GetTabAlign(slot)); });
     }},
    {"TabAlignType",
     [](TC_IF&, QVariantList& a) {
         const int slot = I2(a, 1);
         const uint8_t kind = uint8_t(I2(a, 2));
         if (!IsSlot(slot))
             return Bool(false);
         return EditAttribute(a, kParaMaskTabs,
                              [=](TCParaAtt& p) { p.SetTab(slot, p.GetTabPos(slot), p.GetTabFill(slot), kind); });
     }},
    {"TabFillCode",
     [](TC_IF&, QVariantList& a) {
         const int slot = I2(a, 1);
         const uint16_t fill = uint16_t(I2(a, 2));
         if (!IsSlot(slot))
             return Bool(false);
         return EditAttribute(a, kParaMaskTabs,
                              [=](TCParaAtt& p) { p.SetTab(slot, p.GetTabPos(slot), fill, p.GetTabAlign(slot)); });
     }},
    {"AddTab",
     [](TC_IF&, QVariantList& a) {
         const uint16_t pos = uint16_t(I2(a, 1));
         const uint16_t fill = uint16_t(I2(a, 2));
         const int kind = I2(a, 3);
         // An alignment outside 0 to 4 falls back to 0: 4 is kept, 5 and -1 become 0.
         const uint8_t align = kind < 0 || kind > 4 ? 0 : uint8_t(kind);
         return Short(EditAttribute(a, kParaMaskTabs, [=](TCParaAtt& p) { p.AddTabStop(pos, fill, align); }).toInt());
     }},
    {"SetStyleSheet",
     [](TC_IF&, QVariantList& a) -> QVariant {
         // Nothing is returned, so a caller cannot tell an unknown document from success.
         if (TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0)))
             op->ApplyStyleOf(Str(a, 1));
         return {};
     }},
};

} // namespace

// The span points at the static table, which lasts as long as the program.
std::span<const TCFamilyMethod> ParagraphFamilyMethods() { return kMethods; }
