#include "trunked/alpha_tags.h"

namespace qv::trunked {

void uploadAlphaTag(scanner::ScannerLink& link, const TagAddress& a, const QString& tag, int alignment) {
    link.setAlignment(alignment);
    switch (a.target) {
    case TagTarget::Channel:
        link.SetChannelAlphaTag(a.number, tag);
        break;
    case TagTarget::Bank:
        link.SetBankAlphaTag(tag, a.bank);
        break;
    case TagTarget::TalkgroupId:
        link.SetIdAlphaTag(a.bank, a.scanList, a.number, tag);
        break;
    case TagTarget::ScanList:
        link.SetScanListAlphaTag(a.bank, a.scanList, tag);
        break;
    case TagTarget::SearchRange:
        link.SetSearchAlphaTag(a.bank, tag);
        break;
    }
}

QString downloadAlphaTag(scanner::ScannerLink& link, const TagAddress& a, int alignment) {
    link.setAlignment(alignment);
    QString tag;
    switch (a.target) {
    case TagTarget::Channel:
        tag = link.ReadChannelAlphaTag(a.number);
        break;
    case TagTarget::Bank:
        tag = link.ReadBankAlphaTag(a.bank);
        break;
    case TagTarget::TalkgroupId:
        tag = link.ReadIdAlphaTag(a.bank, a.scanList, a.number);
        break;
    case TagTarget::ScanList:
        tag = link.ReadScanListAlphaTag(a.bank, a.scanList);
        break;
    case TagTarget::SearchRange:
        tag = link.ReadSearchAlphaTag(a.bank);
        break;
    }
    return tag.left(kTagLength);
}

int tagChannelLimit(const scanner::ModelTraits& traits) {
    return traits.channelCount;
}

} // namespace qv::trunked
