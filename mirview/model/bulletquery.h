// Line bullet queries: which bullet definition a paragraph shows, and where its generated text
// lies. A bulleted paragraph's first line starts with its prefix nodes (kind-1 nodes with a
// non-zero flag byte), then the generated numbering text (plain nodes, kind 0, with node flag
// 0x08) and its separator. The caret, hit testing and attribute picking step over them.
//
// User-interface thread only.
#pragma once

#include <cstdint>

class CZelDoc;
class TCBullet;
class TCLine;
class TCPosition;
struct TCCharNode;

// Node flag of generated numbering text.
constexpr uint8_t kNumberingTextFlag = 0x08;

bool IsNumberingNode(const TCCharNode* node);
// A prefix node: kind 1 with a non-zero flag byte.
bool IsBulletPrefixNode(const TCCharNode* node);

// The number of prefix nodes at the line's start.
int CountBulletPrefixNodes(const TCLine* line);
// The bullet definition of a line's paragraph: with any, the entry of the line's bullet number;
// otherwise only when the first node after the prefix is numbering text. Null when none.
TCBullet* GetLineBullet(CZelDoc* doc, const TCLine* line, bool any);
// Both neighbours of the index are numbering text.
bool IsInsideNumberingText(const TCLine* line, int index);
// Both neighbours of the index are field nodes.
bool IsBetweenFieldNodes(const TCLine* line, int index);
// A numbering node lies between (from, index) and (to, end), along the text chain.
bool RangeHasNumberingText(const TCLine* from, const TCLine* to, int index, int end);
// Moves a position that stands among the prefix and numbering nodes at its line's start past
// them; true when it moved.
bool SkipBulletPrefix(TCPosition& position);
