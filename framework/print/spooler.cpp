#include "framework/print/spooler.h"

#include <cups/cups.h>

#include <QFile>

namespace fw::print {

namespace {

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
    out.paused = Option(d, "printer-state") == QLatin1String("5");
    out.accepting = Option(d, "printer-is-accepting-jobs") != QLatin1String("false");
    return out;
}

// The destinations, freed on scope exit.
struct Dests {
    cups_dest_t* list = nullptr;
    int count = 0;
    Dests() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list); }
    ~Dests() { cupsFreeDests(count, list); }
    Dests(const Dests&) = delete;
    Dests& operator=(const Dests&) = delete;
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
    for (int i = 0; i < dests.count; ++i)
        if (!dests.list[i].instance)
            out.push_back(FromCups(dests.list[i]));
    return out;
}

bool FindDestination(const QString& name, Destination* out)
{
    Dests dests;
    cups_dest_t* d = dests.Find(name);
    if (d && out)
        *out = FromCups(*d);
    return d != nullptr;
}

QString DefaultDestinationName()
{
    for (const Destination& d : ListDestinations())
        if (d.isDefault)
            return d.name;
    return QString();
}

int ActiveJobCount(const QString& name)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(n, jobs);
    return n < 0 ? 0 : n;
}

bool DestinationMedia(const QString& name, Media* out)
{
    Dests dests;
    cups_dest_t* d = dests.Find(name);
    if (!d || !out)
        return false;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d);
    if (!info)
        return false;
    cups_size_t size{};
    const bool ok = cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d, info, 0, &size) != 0;
    cupsFreeDestInfo(info);
    if (!ok || size.width <= 0 || size.length <= 0)
        return false;
    // Hundredths of a millimetre to points.
    const auto pt = [](int v) { return v * 72.0 / 2540.0; };
    *out = Media{pt(size.width), pt(size.length), pt(size.left), pt(size.top), pt(size.right), pt(size.bottom)};
    return true;
}

int CreateJob(const QString& name, const QString& title, const JobOptions& options)
{
    Dests dests;
    cups_dest_t* d = dests.Find(name);
    if (!d)
        return 0;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d);
    if (!info)
        return 0;
    cups_option_t* opts = nullptr;
    int count = 0;
    if (options.copies > 1) {
        count = cupsAddOption(CUPS_COPIES, QByteArray::number(options.copies).constData(), count, &opts);
        count = cupsAddOption("multiple-document-handling",
                              options.collate ? "separate-documents-collated-copies"
                                              : "separate-documents-uncollated-copies",
                              count, &opts);
    }
    if (options.landscape)
        count = cupsAddOption(CUPS_ORIENTATION, CUPS_ORIENTATION_LANDSCAPE, count, &opts);
    if (!options.media.isEmpty())
        count = cupsAddOption(CUPS_MEDIA, options.media.constData(), count, &opts);
    int job = 0;
    const ipp_status_t status =
        cupsCreateDestJob(CUPS_HTTP_DEFAULT, d, info, &job, title.toUtf8().constData(), count, opts);
    cupsFreeOptions(count, opts);
    cupsFreeDestInfo(info);
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE && job > 0 ? job : 0;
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
    bool ok = cupsStartDestDocument(CUPS_HTTP_DEFAULT, d, info, jobId, title.toUtf8().constData(), CUPS_FORMAT_PDF,
                                    0, nullptr, 1) == HTTP_STATUS_CONTINUE;
    while (ok && !file.atEnd()) {
        const QByteArray chunk = file.read(64 * 1024);
        ok = !chunk.isEmpty()
             && cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(chunk.size())) == HTTP_STATUS_CONTINUE;
    }
    // The request is finished whatever happened, so the connection stays usable.
    const ipp_status_t status = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, d, info);
    cupsFreeDestInfo(info);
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
    return d && jobId > 0 && cupsCancelDestJob(CUPS_HTTP_DEFAULT, d, jobId) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

} // namespace fw::print
