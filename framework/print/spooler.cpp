/*
 * Looks up print queues, reads their default medium and options, and creates, fills and cancels
 * jobs through the CUPS client library. Apart from ActiveJobCount, which hands the name straight
 * to CUPS, the functions that take a queue name resolve it against a destination list fetched for
 * that call and held by Dests. WithDestInfo adds the detailed destination information and frees it
 * again for the queries and for CreateJob. No destination data is kept between calls. To print,
 * call CreateJob first and pass its id to SendPdf, which streams the file and cancels the job when
 * the transfer fails.
 */
#include "framework/print/spooler.h"

#include <cups/cups.h>

#include <QFile>
#include <QRegularExpression>

namespace fw::print {

namespace {

// The text CUPS returns belongs to the destination's option array, so it is copied into a QString.
// An option that is not set gives a null QString.
QString Option(const cups_dest_t& d, const char* key)
{
    const char* v = cupsGetOption(key, d.num_options, d.options);
    return v ? QString::fromUtf8(v) : QString();
}

Destination FromCups(const cups_dest_t& d)
{
    Destination out;
    out.name = QString::fromUtf8(d.name);
    out.isDefault = d.is_default != 0;
    out.info = Option(d, "printer-info");
    out.location = Option(d, "printer-location");
    out.makeModel = Option(d, "printer-make-and-model");
    out.deviceUri = Option(d, "device-uri");
    // Option values arrive as text, hence the comparison with "5" and not with a number. A queue
    // that reports no state counts as not paused.
    out.paused = Option(d, "printer-state") == QLatin1String("5");
    // Only the literal "false" turns this off: a queue that does not report the attribute counts
    // as accepting jobs.
    out.accepting = Option(d, "printer-is-accepting-jobs") != QLatin1String("false");
    return out;
}

// The destinations, freed on scope exit.
struct Dests {
    cups_dest_t* list = nullptr;
    int count = 0;
    // Asks the scheduler on construction, so each Dests object costs a request and shows the
    // queues as they were at that moment.
    Dests() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list); }
    ~Dests() { cupsFreeDests(count, list); }
    Dests(const Dests&) = delete;
    Dests& operator=(const Dests&) = delete;
    // The pointer leads into the list this object owns, so it must not be used after the Dests
    // object is gone.
    cups_dest_t* Find(const QString& name) const
    {
        if (name.isEmpty())
            return nullptr;
        const QByteArray n = name.toUtf8();
        // Instances ("queue/instance") are not offered; the exact queue name only.
        for (int i = 0; i < count; ++i)
            if (!list[i].instance && n == list[i].name)
                return &list[i];
        return nullptr;
    }
};

} // namespace

std::vector<Destination> ListDestinations()
{
    Dests dests;
    std::vector<Destination> out;
    // Skips instances just as Find does, so a name listed here is one the lookups accept.
    for (int i = 0; i < dests.count; ++i)
        if (!dests.list[i].instance)
            out.push_back(FromCups(dests.list[i]));
    return out;
}

bool FindDestination(const QString& name, Destination* out)
{
    Dests dests;
    cups_dest_t* d = dests.Find(name);
    // A null out turns the call into a plain existence check; when the name is not found, *out
    // keeps its old content.
    if (d && out)
        *out = FromCups(*d);
    return d != nullptr;
}

QString DefaultDestinationName()
{
    // Empty when none of the listed destinations carries the default mark, so callers must be
    // ready for a system without a default.
    for (const Destination& d : ListDestinations())
        if (d.isDefault)
            return d.name;
    return QString();
}

int ActiveJobCount(const QString& name)
{
    cups_job_t* jobs = nullptr;
    // The 0 asks for the jobs of all users, not just the caller's own.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(n, jobs);
    // CUPS reports a failed query as a negative count, which becomes 0 here: a result of 0 does
    // not prove that the queue is idle.
    return n < 0 ? 0 : n;
}

namespace {

// Runs f(destination, its information) for the destination of that name; false when there is
// none, else what f answers.
template <class F>
bool WithDestInfo(const QString& name, F f)
{
    // Has to outlive the call of f, since d points into its list. For the same reason f must not
    // keep d or info after it returns.
    Dests dests;
    cups_dest_t* d = dests.Find(name);
    if (!d)
        return false;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d);
    if (!info)
        return false;
    const bool ok = f(d, info);
    cupsFreeDestInfo(info);
    return ok;
}

} // namespace

bool DestinationMedia(const QString& name, Media* out)
{
    // Filled by the lambda through its reference capture and read after WithDestInfo has already
    // freed the destination data; it is a plain struct, so nothing in it dangles.
    cups_size_t size{};
    if (!out || !WithDestInfo(name, [&](cups_dest_t* d, cups_dinfo_t* info) {
            return cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d, info, 0, &size) != 0;
        }))
        return false;
    // A medium without a positive width and length is refused, leaving *out untouched. An A4 sheet
    // arrives as 21000 x 29700 and becomes about 595.3 x 841.9 points, since 21000 * 72 / 2540 =
    // 595.28.
    if (size.width <= 0 || size.length <= 0)
        return false;
    // Hundredths of a millimetre to points.
    const auto pt = [](int v) { return v * 72.0 / 2540.0; };
    *out = Media{pt(size.width), pt(size.length), pt(size.left), pt(size.top), pt(size.right), pt(size.bottom)};
    return true;
}

namespace {

// Accepts a null attribute, which is what CUPS returns for something the destination does not
// report, and gives an empty list for it. Values that are not strings are skipped.
QStringList Keywords(ipp_attribute_t* attr)
{
    QStringList out;
    for (int i = 0; attr && i < ippGetCount(attr); ++i)
        if (const char* v = ippGetString(attr, i, nullptr))
            out << QString::fromUtf8(v);
    return out;
}

// The user's default for the option (lpoptions), else the destination's.
QString DefaultOf(cups_dest_t* d, cups_dinfo_t* info, const char* option)
{
    if (const char* own = cupsGetOption(option, d->num_options, d->options))
        return QString::fromUtf8(own);
    // When the destination names several defaults, the first one is taken; with none the result is
    // a null string.
    const QStringList v = Keywords(cupsFindDestDefault(CUPS_HTTP_DEFAULT, d, info, option));
    return v.isEmpty() ? QString() : v.first();
}

} // namespace

bool DestinationCapabilities(const QString& name, Capabilities* out)
{
    // A null out is refused before the scheduler is contacted. Missing attributes do not make the
    // call fail: they leave their list or default empty, and the result is still true.
    return out && WithDestInfo(name, [out](cups_dest_t* d, cups_dinfo_t* info) {
        Capabilities c;
        c.colorModes = Keywords(cupsFindDestSupported(CUPS_HTTP_DEFAULT, d, info, "print-color-mode"));
        c.sides = Keywords(cupsFindDestSupported(CUPS_HTTP_DEFAULT, d, info, CUPS_SIDES));
        c.mediaSources = Keywords(cupsFindDestSupported(CUPS_HTTP_DEFAULT, d, info, "media-source"));
        c.colorModeDefault = DefaultOf(d, info, "print-color-mode");
        c.sidesDefault = DefaultOf(d, info, CUPS_SIDES);
        c.mediaSourceDefault = DefaultOf(d, info, "media-source");
        *out = c;
        return true;
    });
}

int CreateJob(const QString& name, const QString& title, const JobOptions& options)
{
    int job = 0;
    WithDestInfo(name, [&](cups_dest_t* d, cups_dinfo_t* info) {
        // cupsAddOption may reallocate the array and returns the new number of options, so opts
        // and count must be passed on together from one call to the next and freed together at the
        // end.
        cups_option_t* opts = nullptr;
        int count = 0;
        // With a single copy neither the count nor the collation is sent, so the queue's own
        // defaults apply.
        if (options.copies > 1) {
            count = cupsAddOption(CUPS_COPIES, QByteArray::number(options.copies).constData(), count, &opts);
            count = cupsAddOption("multiple-document-handling",
                                  options.collate ? "separate-documents-collated-copies"
                                                  : "separate-documents-uncollated-copies",
                                  count, &opts);
        }
        if (options.landscape)
            count = cupsAddOption(CUPS_ORIENTATION, CUPS_ORIENTATION_LANDSCAPE, count, &opts);
        // Keywords only: what reaches the scheduler is a standard value, never free text.
        const auto keyword = [&](const char* option, const QString& value) {
            // "tray-1" matches, while "Tray 1" fails on the capital and the space. A value that
            // fails is left out without an error, and the job is still created with the
            // destination's default.
            static const QRegularExpression valid(QStringLiteral("^[a-z0-9][a-z0-9._-]{0,254}$"));
            if (!value.isEmpty() && valid.match(value).hasMatch())
                count = cupsAddOption(option, value.toLatin1().constData(), count, &opts);
        };
        keyword("print-color-mode", options.colorMode);
        keyword(CUPS_SIDES, options.sides);
        keyword("media-source", options.mediaSource);
        const ipp_status_t status =
            cupsCreateDestJob(CUPS_HTTP_DEFAULT, d, info, &job, title.toUtf8().constData(), count, opts);
        cupsFreeOptions(count, opts);
        // The successful IPP codes, including the one for ignored or substituted attributes, run
        // up to this constant, so a job with a replaced option still counts as created.
        if (status > IPP_STATUS_OK_EVENTS_COMPLETE)
            job = 0;
        return job > 0;
    });
    // The result of WithDestInfo is not needed: if the queue is not found the lambda does not run
    // and job is still 0.
    return job > 0 ? job : 0;
}

bool SendPdf(const QString& name, int jobId, const QString& pdfPath, const QString& title)
{
    Dests dests;
    cups_dest_t* d = dests.Find(name);
    if (!d || jobId <= 0)
        return false;
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d);
    if (!info)
        return false;
    // The final 1 marks this as the job's last document, which lets the scheduler close the job.
    // HTTP_STATUS_CONTINUE means the server is ready for the file's bytes.
    bool ok = cupsStartDestDocument(CUPS_HTTP_DEFAULT, d, info, jobId, title.toUtf8().constData(), CUPS_FORMAT_PDF,
                                    0, nullptr, 1) == HTTP_STATUS_CONTINUE;
    // Streams the file in pieces: 150000 bytes go out as 65536, 65536 and 18928. An empty chunk
    // before the end of the file means a read error and stops the loop just like a refused write.
    while (ok && !file.atEnd()) {
        const QByteArray chunk = file.read(64 * 1024);
        ok = !chunk.isEmpty()
             && cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(chunk.size())) == HTTP_STATUS_CONTINUE;
    }
    // The request is finished whatever happened, so the connection stays usable.
    const ipp_status_t status = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, d, info);
    cupsFreeDestInfo(info);
    // Cancels the job after a failed transfer, so that a partly sent document does not stay
    // queued. This needs d, so dests must still be alive here.
    if (!ok || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, d, jobId);
        return false;
    }
    return true;
}

bool CancelJob(const QString& name, int jobId)
{
    Dests dests;
    cups_dest_t* d = dests.Find(name);
    // The tests run from left to right: an unknown queue or an id of 0 or less gives false without
    // a cancel request.
    return d && jobId > 0 && cupsCancelDestJob(CUPS_HTTP_DEFAULT, d, jobId) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

} // namespace fw::print
