// Anchored frames of the RTF writer: tables, and drawing-bearing frames as private keyword groups
// that describe the drawing object completely (read back by CDrawKeywordReader), with a metafile
// result that other readers show in their place.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "docfile/zeldoc.h"
#include "drawing/dbrush.h"
#include "drawing/drawobj.h"
#include "drawing/linker.h"
#include "drawing/texture.h"
#include "framework/codepage.h"
#include "framework/gdi/muldiv.h"
#include "framework/records.h"
#include "framework/gdi/dc.h"
#include "include/outlinetext.h"
#include "interchange/rtfwriter.h"
#include "model/frame.h"
#include "model/grapatt.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "layout/glyphrun.h"
#include "model/paraatt.h"
#include "pictures/imgobj.h"
#include <cstring>
#include <span>
#include "shapes/blockarrow.h"
#include "shapes/placard.h"
#include "shapes/tag.h"
#include "shapes/template.h"

namespace {

// WriteAnchoredFrame asks this after it has dealt with tables and OLE items; a type not listed
// here produces no output there. Type 15 is missing although IsTextBearing lists it, so the two
// lists are not interchangeable.
bool IsDrawingFrameType(int type)
{
    switch (type) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
    case 12: case 16: case 18: case 19: case 20: case 21: case 22: return true;
    default: return false;
    }
}

// Chooses between \zeltxt1 and \zeltxt0 in WriteDrawingGroup. The group after that word is empty
// in both cases, so the digit alone carries the answer.
bool IsTextBearing(int type)
{
    switch (type) {
    case 2: case 3: case 12: case 15: case 16: case 18: case 19: case 20: return true;
    default: return false;
    }
}

} // namespace

// The drawing object a frame describes: the one it keeps with its graphic attributes, or (for the
// plain drawing frames) its content.
TCDrawObj* DrawObjectOfFrame(TCFrame* frame)
{
    if (!frame)
        return nullptr;
    switch (frame->m_type) {
    // These types hold the drawing as their content; the others look for it among the graphic
    // attributes. Both casts give null when the held object is absent or of another class, so a
    // caller must test the result.
    case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 21: case 22:
        return dynamic_cast<TCDrawObj*>(frame->GetContent());
    default: return dynamic_cast<TCDrawObj*>(frame->GetGrapAtt());
    }
}

TCRtfWriterServices& RtfWriterServices()
{
    // Built on the first call and shared by the whole program. A hook set through the returned
    // reference, such as saveOle1Object, is seen by writers that run later; while that one is
    // unset, embedded objects are left out.
    static TCRtfWriterServices services;
    return services;
}

void CRtfWriter::WriteAnchoredFrame(TCFrame* frame)
{
    if (frame->m_type == TCFrame::kTable) {
        WriteTable(frame);
        return;
    }
    if (frame->m_type == TCFrame::kOleItem) {
        WriteEmbeddedObject(frame);
        return;
    }
    if (IsDrawingFrameType(frame->m_type))
        WriteDrawingGroup(frame);
}

// Has the hook save the object to a file, then cuts the bytes in two: the part up to the end of
// the native data becomes \objdata, what follows becomes the picture in \result. Nothing is put
// into the RTF until the save has succeeded, so the early returns leave the output as it was.
void CRtfWriter::WriteEmbeddedObject(TCFrame* frame)
{
    // The object goes into a temporary file of a private folder; both are removed after.
    const auto& save = RtfWriterServices().saveOle1Object;
    if (!save)
        return;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/mirview-rtfobj-XXXXXX"));
    if (!dir.isValid())
        return;
    QTemporaryFile stream(dir.filePath(QStringLiteral("object-XXXXXX.ole")));
    if (!stream.open())
        return;
    const QString path = stream.fileName();
    stream.close();
    if (!save(*frame, path))
        return;
    const TRect& r = frame->m_rect;
    // Two groups stand open from here, \object and \objclass; the failure exit below has to close
    // both.
    Put("{\\object\\objemb");
    PutNumber("\\objw", r.Width());
    PutNumber("\\objh", r.Height());
    Put("{\\*\\objclass ");
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The stream's length-prefixed names and native data, each checked against the bytes there.
    auto lengthAt = [&](qsizetype at) -> qsizetype {
        // Gives -1 when the four bytes of the length do not fit, or when the part they announce
        // runs past the end. With 30 bytes and at = 8, a length up to 18 is accepted. The
        // comparison is unsigned, so a huge value is refused instead of turning negative.
        if (at < 0 || at + 4 > bytes.size())
            return -1;
        const uint32_t n = fw::GetU32(reinterpret_cast<const uint8_t*>(bytes.constData()) + at);
        return n <= uint32_t(bytes.size() - at - 4) ? qsizetype(n) : -1;
    };
    // The class name's length stands at offset 8 and its bytes at 12. Three more length-prefixed
    // parts follow, and end moves past each: a class length of 6 gives 18, and parts of 0, 0 and
    // 100 bytes move it to 22, 26 and 130. A part that fails sets end to -1, which stops the loop.
    const qsizetype classLength = lengthAt(8);
    qsizetype end = classLength < 0 ? -1 : 12 + classLength;
    for (int part = 0; part < 3 && end >= 0; ++part) {
        const qsizetype n = lengthAt(end);
        end = n < 0 ? -1 : end + 4 + n;
    }
    if (end < 0) {
        // What could not be read leaves no group open.
        Put("}}");
        return;
    }
    QByteArray name;
    for (char c : bytes.mid(12, classLength))
        if (c != 0)
            name += EscapeByte(uint8_t(c));
    Put(name);
    Put("}{\\*\\objdata ");
    EndLine();
    // The object's own bytes stop at end. The fixed digits after them are already hex text, and
    // their brace closes \objdata.
    PutHex(bytes.left(end));
    Put("0105000000000000}");
    Put("{\\result");
    Put(" {\\pict\\wmetafile8");
    // \picw and \pich take hundredths of a millimetre here, while the frame is in twips: 1440
    // twips are one inch, and 1440 * 254 / 144 = 2540. The goal sizes are twips and need no
    // conversion.
    Put("\\picw" + QByteArray::number(fw::MulDiv(r.Width(), 254, 144)) + "\\pich" +
        QByteArray::number(fw::MulDiv(r.Height(), 254, 144)));
    Put("\\picwgoal" + QByteArray::number(r.Width()) + "\\pichgoal" + QByteArray::number(r.Height()));
    // The line break ends the number of \pichgoal; without it the first hex digits would be read
    // as part of that number, 1000 followed by 01 becoming 100001.
    EndLine();
    // The picture starts 45 bytes past the native data. A stream that ends at or before that point
    // leaves the picture group without data, but the groups are closed all the same.
    if (end + 45 < bytes.size())
        PutHex(bytes.mid(end + 45));
    Put("}}}");
}

// Nests \zelinst with the rectangle and the description in \tp, the \zeltxt mark, and \zelrslt
// with the metafile. RTF readers skip a group that starts with \* and a word they do not know, so
// \zelinst and \zeltxt vanish for them; \zelrslt has no \* and its picture is read.
void CRtfWriter::WriteDrawingGroup(TCFrame* frame)
{
    Put("{\\zel");
    Put("{\\*\\zelinst");
    PutNumber("\\zelanchor", 0);
    PutNumber("\\zelleft", frame->m_rect.left);
    PutNumber("\\zeltop", frame->m_rect.top);
    PutNumber("\\zelright", frame->m_rect.right);
    PutNumber("\\zelbottom", frame->m_rect.bottom);
    Put("{\\tp ");
    WriteDescription(frame);
    Put("}");
    Put("}");
    Put(IsTextBearing(frame->m_type) ? "{\\*\\zeltxt1 " : "{\\*\\zeltxt0 ");
    Put("}");
    const uint16_t para = m_paraAtt;
    m_paraAtt = para;
    m_textAtt = para;
    Put("{\\zelrslt");
    if (m_metafileResults)
        WriteMetafileResult(frame);
    Put("}");
    Put("}");
    Put("\\pard");
    EndLine();
    // "\pard" ended the paragraph's properties: the next line writes its own again.
    m_paraAtt = 0xFFFF;
}

// Puts the frame's corners and then the object's values as one word with a number each; lists go
// out as a count followed by that many items. A frame without a drawing object leaves the
// surrounding \tp group empty, without even a \timg0.
void CRtfWriter::WriteDescription(TCFrame* frame)
{
    TCDrawObj* obj = DrawObjectOfFrame(frame);
    if (!obj)
        return;
    WritePictureGroup(frame);
    TPoint corners[4];
    frame->GetCorners(corners);
    // The words run lt, rt, rb, lb, so GetCorners has to deliver the corners in that order. Corner
    // i takes entries 2i and 2i + 1, x before y.
    const char* guides[8] = {"\\zelguideltx", "\\zelguidelty", "\\zelguidertx", "\\zelguiderty",
                             "\\zelguiderbx", "\\zelguiderby", "\\zelguidelbx", "\\zelguidelby"};
    for (int i = 0; i < 4; ++i) {
        PutNumber(guides[2 * i], corners[i].x);
        PutNumber(guides[2 * i + 1], corners[i].y);
    }
    const int kind = obj->GetKind();
    PutNumber("\\tdstylemain", kind);
    auto* shape = dynamic_cast<TCTemplate*>(obj);
    // Kind 7 puts a sub-style even when the object is no TCTemplate, as 0; WriteTemplatePart is
    // skipped for such an object.
    if (kind == 7)
        PutNumber("\\tdmirethtemplatestylesub", shape ? shape->GetShapeCode() : 0);
    // Flag B goes with \tdcurveflag and flag A with \tdcloseflag; the letters run against the
    // order of the words and are easily swapped.
    PutNumber("\\tdcurveflag", obj->GetFlagB());
    PutNumber("\\tdcloseflag", obj->GetFlagA());
    const TRect box = obj->GetFrameRect();
    PutNumber("\\tdboundaryleft", box.left);
    PutNumber("\\tdboundaryright", box.right);
    PutNumber("\\tdboundarytop", box.top);
    PutNumber("\\tdboundarybottom", box.bottom);
    const TRect second = obj->GetSecondRect();
    PutNumber("\\tdmarginleft", second.left);
    PutNumber("\\tdmarginright", second.right);
    PutNumber("\\tdmargintop", second.top);
    PutNumber("\\tdmarginbottom", second.bottom);
    PutNumber("\\tdmodifycoordflag", obj->GetStateFlag());
    const std::vector<TPoint> objCorners = obj->GetCorners();
    // An empty corner or point list puts no count at all, so a missing count stands for zero here;
    // the paths in WriteTemplatePart do put a count of 0.
    if (!objCorners.empty()) {
        PutNumber("\\tdbasevectorcnt", int64_t(objCorners.size()));
        for (const TPoint& p : objCorners) {
            PutNumber("\\tdbasevectorvectorx", p.x);
            PutNumber("\\tdbasevectorvectory", p.y);
        }
    }
    const std::vector<TPoint>& points = obj->GetPoints();
    if (!points.empty()) {
        PutNumber("\\tdbasevectorpointcnt", int64_t(points.size()));
        for (const TPoint& p : points) {
            PutNumber("\\tdbasevectorpointx", p.x);
            PutNumber("\\tdbasevectorpointy", p.y);
        }
    }
    if (kind == 7 && shape)
        WriteTemplatePart(frame, *shape);
    if (kind == 8)
        if (auto* linker = dynamic_cast<TCLinker*>(obj)) {
            PutNumber("\\tdlinkedsrcframeid", linker->m_startFrameId);
            PutNumber("\\tdlinkedsrcstyle", linker->m_startSide);
            PutNumber("\\tdlinkeddstframeid", linker->m_endFrameId);
            PutNumber("\\tdlinkeddststyle", linker->m_endSide);
            // The count is fixed at 3 and has to match the list in the loop below.
            PutNumber("\\tdlinkerpointoffsetcount", 3);
            for (const TPoint& p : {linker->m_startStub, linker->m_middleOffset, linker->m_endStub}) {
                PutNumber("\\tdlinkerpointoffsetx", p.x);
                PutNumber("\\tdlinkerpointoffsety", p.y);
            }
        }
    if (kind == 9)
        if (auto* art = dynamic_cast<TCTexture*>(obj)) {
            fw::LogFont lf;
            int32_t colour = 0, back = 0;
            tagCharOption options;
            // One call fills the font, both colours and the options and returns the text. The
            // text's size counts 16-bit units, so a character outside the basic plane counts as 2
            // and goes out as two \v words, the halves of its surrogate pair.
            const QString text = art->GetTextAndFont(&lf, &colour, &back, &options);
            PutNumber("\\tdttfheight", lf.height);
            PutNumber("\\tdttfwidth", lf.width);
            PutNumber("\\tdttfescapement", lf.escapement);
            PutNumber("\\tdttfweight", lf.weight);
            PutNumber("\\tdttfitalic", lf.italic);
            PutNumber("\\tdttfunderline", lf.underline);
            PutNumber("\\tdttfstrikeout", lf.strikeOut);
            PutNumber("\\tdttfcharset", lf.charSet);
            PutNumber("\\tdttfoutprecision", lf.outPrecision);
            PutNumber("\\tdttfclipprecision", lf.clipPrecision);
            PutNumber("\\tdttfquality", lf.quality);
            PutNumber("\\tdttfpitchandfamily", lf.pitchAndFamily);
            // The face name has no word of its own: it stands as plain text between
            // \tdttfpitchandfamily and \tdtttextsize, and the blank keeps it apart from the number
            // before it.
            Put(" " + NameBytes(lf.faceName));
            // The count's own delimiter is the blank before the characters.
            PutNumber("\\tdtttextsize", text.size());
            // Whole 16-bit values: Korean text keeps its characters.
            for (QChar c : text)
                PutNumber("\\v", c.unicode());
            PutNumber("\\tdttcolor", colour);
            PutNumber("\\tdttbackcolor", back);
            PutNumber("\\tdttshape", options.shape);
            PutNumber("\\tdttalign", options.align);
            PutNumber("\\tdttcharspace", options.charGap);
            PutNumber("\\tdttlinespace", options.lineGap);
            // \tdttinvert carries the options' angle, whatever the word suggests.
            PutNumber("\\tdttinvert", options.angle);
            const std::vector<uint8_t>& styles = art->GetTypeBytes();
            PutNumber("\\tdttstylesize", int64_t(styles.size()));
            for (uint8_t b : styles)
                PutNumber("\\v", b);
        }
    int32_t style = 0, width = 0, endShape = 0;
    uint32_t fore = 0, back = 0;
    uint8_t pattern = 0;
    obj->GetPen(style, width, fore, back, pattern, endShape);
    PutNumber("\\tdlinestyle", style);
    PutNumber("\\tdlinewidth", width);
    // Colours are cast to signed 32-bit and patterns to signed 8-bit numbers, so high values go
    // out negative: 0xFFFFFFFF as -1, a pattern of 200 as -56. A reader has to cast back the same
    // way, also for the shade and brush values below.
    PutNumber("\\tdlineforecolor", int32_t(fore));
    PutNumber("\\tdlinebackcolor", int32_t(back));
    PutNumber("\\tdlinepattern", int8_t(pattern));
    PutNumber("\\tdendlineshape", endShape);
    uint32_t shadeColour = 0;
    uint8_t shadeKind = 0;
    int16_t side = 0, ceil = 0;
    int32_t view = 0;
    obj->GetShade(shadeColour, shadeKind, side, ceil, view);
    PutNumber("\\tdshadecolor", int32_t(shadeColour));
    PutNumber("\\tdshadepattern", int8_t(shadeKind));
    PutNumber("\\tdshadeside", side);
    PutNumber("\\tdshadeceil", ceil);
    PutNumber("\\tdshadeview", view);
    int32_t startArrow = 0, endArrow = 0;
    obj->GetArrowStyles(startArrow, endArrow);
    PutNumber("\\tdarrowstart", startArrow);
    PutNumber("\\tdarrowend", endArrow);
    int32_t brushKind = 0;
    uint32_t brushFore = 0, brushBack = 0;
    uint8_t brushPattern = 0;
    obj->GetBrush(brushKind, brushFore, brushBack, brushPattern);
    PutNumber("\\tdbrushstyle", brushKind);
    PutNumber("\\tdbrushforecolor", int32_t(brushFore));
    PutNumber("\\tdbrushbackcolor", int32_t(brushBack));
    PutNumber("\\tdbrushpattern", int8_t(brushPattern));
    PutNumber("\\tdspectrumcolorsize", int64_t(obj->m_brush.m_colors.size()));
    for (uint32_t c : obj->m_brush.m_colors)
        PutNumber("\\tdspectrumcolor", int32_t(c));
    PutNumber("\\tdbrushangle", obj->m_brush.m_angle);
    PutNumber("\\tdbrushxratio", obj->m_brush.m_centreX);
    PutNumber("\\tdbrushyratio", obj->m_brush.m_centreY);
    PutNumber("\\tdbrushdepth", obj->m_brush.m_steps);
    PutNumber("\\tdroundvalue", obj->GetCornerRadius());
}

void CRtfWriter::WritePictureGroup(TCFrame* frame)
{
    // The picture's settings travel (its transfer block's head); its bytes do not.
    auto* picture = dynamic_cast<TCImgObj*>(frame);
    const std::vector<uint8_t> block =
        picture && (frame->m_flags & TCFrame::kFlagPicture) ? picture->MakeTransferBlock() : std::vector<uint8_t>();
    // A frame that is no picture, or lacks the picture flag, has an empty block here and ends as
    // \timg0; so does a block too short for the fixed head. The reads below need 360 bytes, the
    // last field starting at 356.
    if (block.size() < TCImgObj::kTransferHeadSize) {
        Put("{\\timg0}");
        return;
    }
    const fw::RecordView v(std::span<const uint8_t>(block.data(), TCImgObj::kTransferHeadSize));
    const int32_t dataSize = int32_t(v.U32(356));
    PutNumber("{\\timg", dataSize);
    const int32_t vector = int32_t(v.U32(0));
    PutNumber("\\timgbvector", vector);
    const char* path = reinterpret_cast<const char*>(block.data() + 4);
    // The path field spans offsets 4 to 263, so the length is capped at 260 when no zero byte ends
    // the text; a longer read would run into the flag at 264.
    QByteArray pathBytes(path, qsizetype(strnlen(path, 260)));
    QByteArray escaped;
    for (char c : pathBytes)
        escaped += EscapeByte(uint8_t(c));
    Put("\\timgpath " + escaped);
    PutNumber("\\timgflag", int16_t(v.U16(264)));
    const std::pair<const char*, size_t> tones[] = {
        {"\\timgfog", 266}, {"\\timgbright", 268}, {"\\timgcon", 270}, {"\\timgsharp", 272}, {"\\timgdisp", 274}};
    // A tone of 0 puts no word, so a reader has to start from 0.
    for (const auto& [word, at] : tones)
        if (int16_t value = int16_t(v.U16(at)))
            PutNumber(word, value);
    // Here the absent word stands for -1, not for 0: a colour of 0 is put like any other.
    if (int32_t back = int32_t(v.U32(276)); back != -1)
        PutNumber("\\timgbk", back);
    PutNumber("\\timgid", int32_t(v.U32(280)));
    PutNumber("\\timgl", int32_t(v.U32(284)));
    PutNumber("\\timgt", int32_t(v.U32(288)));
    PutNumber("\\timgr", int32_t(v.U32(292)));
    PutNumber("\\timgb", int32_t(v.U32(296)));
    PutNumber("\\timgsize", dataSize);
    if (int32_t low = int32_t(v.U32(300))) {
        PutNumber("\\timgclow", low);
        PutNumber("\\timgchigh", int32_t(v.U32(304)));
    }
    if (int32_t low = int32_t(v.U32(308))) {
        PutNumber("\\timgwlow", low);
        PutNumber("\\timgwhigh", int32_t(v.U32(312)));
    }
    PutNumber("\\timgsf", int32_t(v.U32(320)));
    if (vector) {
        PutNumber("\\timgvikey", int32_t(v.U32(324)));
        PutNumber("\\timgvihmf", int16_t(v.U16(328)));
        PutNumber("\\timgviboxl", int16_t(v.U16(330)));
        PutNumber("\\timgviboxt", int16_t(v.U16(332)));
        PutNumber("\\timgviboxr", int16_t(v.U16(334)));
        PutNumber("\\timgviboxb", int16_t(v.U16(336)));
        PutNumber("\\timgviinch", int16_t(v.U16(338)));
        PutNumber("\\timgvireserved", int32_t(v.U32(340)));
        PutNumber("\\timgvichecksum", int32_t(v.U32(344)));
        PutNumber("\\timgviemf", int32_t(v.U32(348)));
        PutNumber("\\timgvisize", int32_t(v.U32(352)));
    }
    PutNumber("\\timgdatasize", dataSize);
    EndLine();
    Put("}");
}

void CRtfWriter::WriteTemplatePart(TCFrame* frame, TCTemplate& shape)
{
    PutNumber("\\tdframedirection", frame->m_textDirection);
    // The alignment is the document's default one, not that of the frame's own text; with no
    // document or no default attributes it is 0.
    const TCParaAtt* para = m_doc ? m_doc->GetDefaultParaAtt() : nullptr;
    PutNumber("\\tdframealign", para ? para->GetAlignment() : 0);
    PutNumber("\\tdframeautoresize", (frame->m_flags & TCFrame::kFlagGrowsWithText) ? 1 : 0);
    PutNumber("\\tdframeautowidth", 0);
    PutNumber("\\tdframeramarginbottom", frame->m_margins.bottom);
    PutNumber("\\tdframeramarginleft", frame->m_margins.left);
    PutNumber("\\tdframeramarginright", frame->m_margins.right);
    PutNumber("\\tdframeramargintop", frame->m_margins.top);
    PutNumber("\\tdframeratype", frame->GetPlacementMode());
    // The shape's own paths, sites and attachments, so that the reader rebuilds it as it was.
    auto putPath = [&](const char* size, const char* xs, const char* ys, const char* types, const TCShapePath& path) {
        PutNumber(size, int64_t(path.points.size()));
        for (size_t i = 0; i < path.points.size(); ++i) {
            PutNumber(xs, path.points[i].x);
            PutNumber(ys, path.points[i].y);
            // types may be shorter than points; the missing entries go out as 0, so each point
            // keeps its three words x, y and type.
            PutNumber(types, i < path.types.size() ? path.types[i] : 0);
        }
    };
    auto putPoints = [&](const char* size, const char* xs, const char* ys, const std::vector<TPoint>& points) {
        PutNumber(size, int64_t(points.size()));
        for (const TPoint& p : points) {
            PutNumber(xs, p.x);
            PutNumber(ys, p.y);
        }
    };
    // Mind the pairing in these three calls: m_outline goes to the line words, m_third to the
    // piece words and m_second to the face words.
    putPath("\\tdtemplatelinevectorsize", "\\tdtemplatelinevectorarrayx", "\\tdtemplatelinevectorarrayy",
            "\\tdtemplatelinevectortype", shape.m_outline);
    putPath("\\tdtemplatepiecevectorsize", "\\tdtemplatepiecevectorarrayx", "\\tdtemplatepiecevectorarrayy",
            "\\tdtemplatepiecevectortype", shape.m_third);
    putPath("\\tdtemplatefacevectorsize", "\\tdtemplatefacevectorarrayx", "\\tdtemplatefacevectorarrayy",
            "\\tdtemplatefacevectortype", shape.m_second);
    putPoints("\\tdtemplatereshapevectorsize", "\\tdtemplatereshapevectorarrayx", "\\tdtemplatereshapevectorarrayy",
              shape.GetHandlePoints());
    putPoints("\\tdtemplateconnectpositionsize", "\\tdtemplateconnectpositionarrayx",
              "\\tdtemplateconnectpositionarrayy", shape.GetSites());
    const std::vector<uint16_t> sides = shape.GetSiteSides();
    // Put for exactly four sides; any other number leaves out the count as well.
    if (sides.size() == 4) {
        PutNumber("\\tdtemplateconnectinformationsize", 4);
        for (uint16_t side : sides)
            PutNumber("\\tdtemplateconnectinformationarray", side);
    }
    std::vector<TCShapeAttachment> attachments;
    shape.GetAttachments(attachments);
    PutNumber("\\tdtemplatelinkerarraysize", int64_t(attachments.size()));
    for (const TCShapeAttachment& a : attachments) {
        PutNumber("\\tdtemplatelinkerarrayfid", a.connectorId);
        PutNumber("\\tdtemplatelinkerarraypos", a.side);
    }
    const TRect margins = shape.GetSecondRect();
    PutNumber("\\tdtemplatetextmarginleft", margins.left);
    PutNumber("\\tdtemplatetextmarginright", margins.right);
    PutNumber("\\tdtemplatetextmargintop", margins.top);
    PutNumber("\\tdtemplatetextmarginbottom", margins.bottom);
    const TRect pos = shape.GetTextRect(TRect{});
    PutNumber("\\tdtemplatetextposleft", pos.left);
    PutNumber("\\tdtemplatetextposright", pos.right);
    PutNumber("\\tdtemplatetextpostop", pos.top);
    PutNumber("\\tdtemplatetextposbottom", pos.bottom);
    // The family's own values, by the shape's class (placards, tags and block arrows each have
    // several ranges of shape codes).
    if (auto* placard = dynamic_cast<TCPlacard*>(&shape)) {
        PutNumber("\\tdplacardwingsize", placard->m_wingSize);
    } else if (auto* tag = dynamic_cast<TCTag*>(&shape)) {
        PutNumber("\\tdtagpos", tag->m_tipIndex);
    } else if (auto* arrow = dynamic_cast<TCBlockArrow*>(&shape)) {
        // The position in m_adjust chooses the word, so the order of this array is part of the
        // file format, as is the spelling of the words.
        const char* words[6] = {"\\tdblockarrowaheightx", "\\tdblockarrowaheighty", "\\tdblockarrowawidhtx",
                                "\\tdblockarrowawidhty", "\\tdblockarrowbwidhtx", "\\tdblockarrowbwidhty"};
        for (int i = 0; i < 6; ++i)
            PutNumber(words[i], arrow->m_adjust[i]);
    }
}

// Has a page draw the frame into a metafile and puts the bytes as a hex picture. On an early
// return nothing is put, and WriteDrawingGroup still closes \zelrslt.
void CRtfWriter::WriteMetafileResult(TCFrame* frame)
{
    TCPage* page = frame->GetPage();
    // A frame without a page is drawn by the first body page instead. The test below also covers a
    // frame with its own page in a writer without a document.
    if (!page && m_doc && m_doc->GetBodyPages())
        page = m_doc->GetBodyPages()->GetAt(0);
    if (!page || !m_doc)
        return;
    // Drawn by the frame at 300 dots per inch, zoom 100, in the document's output state.
    TCDrawContext ctx;
    ctx.dpiX = ctx.dpiY = 300;
    ctx.zoom = 100;
    ctx.doc = m_doc;
    ctx.options.SetOutputDefaults();
    std::vector<uint8_t> bits = page->RenderFrameMetafile(&ctx, frame);
    // The picture group holds the metafile itself, without a placeable header.
    if (bits.size() >= 22 && bits[0] == 0xD7 && bits[1] == 0xCD && bits[2] == 0xC6 && bits[3] == 0x9A)
        bits.erase(bits.begin(), bits.begin() + 22);
    // Tested after the header is cut off, so that a result of nothing but the 22 header bytes
    // counts as empty too.
    if (bits.empty())
        return;
    const TRect& r = frame->m_rect;
    Put(" {\\pict\\wmetafile8");
    // Both extents are twice the frame's, so the proportions hold: 2000 by 1000 gives 4000 and
    // 2000, with goals of 2000 and 1000 twips.
    Put("\\picw" + QByteArray::number(2 * r.Width()) + "\\pich" + QByteArray::number(2 * r.Height()));
    Put("\\picwgoal" + QByteArray::number(r.Width()) + "\\pichgoal" + QByteArray::number(r.Height()));
    EndLine();
    PutHex(QByteArray(reinterpret_cast<const char*>(bits.data()), qsizetype(bits.size())));
    Put("}");
}
