// Copies of frames beyond TCFrame::CopyFrom and TCFrame::CopyTo: a full duplicate with its own
// drawing object, graphic attributes and presentation settings, a frame taking another's place
// (in its list or as a cell's frame), and the picture fill that swaps a frame for a picture frame.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QString;
namespace fw {
class Archive;
}
class TCFrame;
class TCGrapAtt;
class TCImgStack;
class TCModelAttachment;
class TCSelectionNode;

// The copy an undo record keeps (a picture frame's copy keeps its picture reference).
TCFrame* CopyFrameForUndo(TCFrame* frame, TCFrame* target);
// A copy with its own drawing object, graphic attributes and presentation settings; other content
// is left for the caller to give (a table, a line list).
TCFrame* CloneFrame(TCFrame* frame);
// Links newFrame into frame's place in its list with frame's anchor; frame leaves the list (its
// own links stay). Returns newFrame.
TCFrame* TakeFramePlace(TCFrame* frame, TCFrame* newFrame);
// The frame that is to take frame's place for a picture fill: a picture frame made from the
// picture frame given or the named image; for no picture (frame picture-filled) a plain frame;
// otherwise null.
TCFrame* SetFrameFillImage(TCFrame* frame, TCFrame* pictureFrame, const QString& imageName, TCImgStack* store);
// Frees the decoded pictures a picture-filled frame caches.
void ReleaseFrameFillImageCache(TCFrame* frame);
// The picture-filled frames of frame and its group members.
void CollectPictureFrames(TCFrame* frame, std::vector<TCFrame*>& out);
// Sets or clears the picture flag and switches the frame's shape (text frames) or drawing object
// (drawing frames) to no fill: the picture stands in for any fill.
void SetFrameImageFill(TCFrame* frame, bool on);

// Stores with `store` into memory and reads that back with `load`: false when either throws.
bool CopyThroughArchive(const std::function<void(fw::Archive&)>& store,
                        const std::function<void(fw::Archive&)>& load);

// Puts newFrame in oldFrame's place: as a cell's frame for a cell frame, else in its frame list;
// the new frame takes the old one's text or table when it has none of its own; with deleteOld the
// old frame is destroyed; a given selection node names the new frame.
void ReplaceFrame(TCSelectionNode* node, TCFrame* oldFrame, TCFrame* newFrame, bool deleteOld);
// A copy of graphic attributes of their own class (drawing objects and shapes with their
// geometry); null for null.
std::unique_ptr<TCGrapAtt> CloneGrapAtt(const TCGrapAtt* att);
// Copies of a frame's presentation settings (taking the frame id) and record information, made
// through their own records; null when there is none or no reader for it.
std::unique_ptr<TCModelAttachment> CopyPresentationSettings(TCModelAttachment* source, int32_t frameId);
std::unique_ptr<TCModelAttachment> CopyRecordInfo(TCModelAttachment* source);
// A copy of an attachment made through its own record (written to memory, read into a new object
// from the factory); null without a factory or when the record does not read back.
std::unique_ptr<TCModelAttachment> CopyModelAttachment(TCModelAttachment& source,
                                                       const std::function<std::unique_ptr<TCModelAttachment>()>& make);
