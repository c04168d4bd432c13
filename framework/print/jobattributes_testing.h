// Test helper: a job's attributes as the print scheduler keeps them (IPP Get-Job-Attributes), to
// check what a job asked of the printer against the scheduler itself.
#pragma once

#include <map>

#include <cups/cups.h>

#include <QString>

namespace fw::printtest {

// Each attribute of the job by name, as IPP's text of its values; empty when the scheduler does
// not know the job.
inline std::map<QString, QString> JobAttributes(int job)
{
    std::map<QString, QString> out;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = QStringLiteral("ipp://localhost/jobs/%1").arg(job).toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/");
    for (ipp_attribute_t* a = response ? ippFirstAttribute(response) : nullptr; a; a = ippNextAttribute(response)) {
        if (!ippGetName(a))
            continue;
        char text[1024];
        ippAttributeString(a, text, sizeof text);
        out[QString::fromUtf8(ippGetName(a))] = QString::fromUtf8(text);
    }
    ippDelete(response);
    return out;
}

} // namespace fw::printtest
