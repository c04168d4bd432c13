// Drafts of an official document: each draft after the first begins with a heading table
// anchored in a paragraph of the body text, whose first cell carries a record named "제N안" (N
// the draft's number, from 2). The heading's cells and the draft's sender frames are named after
// the number and renamed when drafts go. User-interface thread only.
#pragma once

#include <vector>

#include <QString>

class CZelDoc;
class TCFrame;
class TCLine;
class TCZelOp;

// Whether a record name is a heading's: "제", a number, "안".
bool IsDraftHeadingName(const QString& name);
// The heading tables of the body text in text order, with the lines that anchor them.
struct DraftHeading {
    TCLine* line = nullptr;
    TCFrame* table = nullptr;
};
std::vector<DraftHeading> FindDraftHeadings(CZelDoc* doc);
// Gives the headings the numbers 2, 3, … in text order: the first cell's record, the title text
// "(제N안)" of the second cell and the records of the recipient, reference and subject cells.
// 1 when a heading was renamed.
int RenumberProposalTitles(CZelDoc* doc);
// Deletes draft n (the n-th heading up to the next one, or the end of the text) with its sender
// frames, then renumbers. 0 for n = 0 or beyond the headings.
int DeleteNthProposal(CZelDoc* doc, TCZelOp* op, int n);
