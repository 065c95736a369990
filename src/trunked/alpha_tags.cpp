/*
 * Moves one alpha tag between the program and the scanner by turning a TagAddress into the
 * matching command of the link. Both directions set the link's alignment first, pick the command
 * by target, and can report afterwards whether the scanner is still in contact. Which fields of
 * the address count depends on the target: a channel uses the number alone, a talkgroup ID uses
 * bank, scan list and number.
 */
#include "trunked/alpha_tags.h"

#include "scanner/scanner_link.h"

namespace qv::trunked {

scanner::Contact uploadAlphaTag(scanner::ScannerLink& link, const TagAddress& a, const QString& tag,
                                int alignment) {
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
    // The channel reply is collected before checkContact, and an empty one is passed on as missed.
    // For the other targets, or with the port closed, nothing is drained and the flag stays false.
    bool replyMissed = false;
    if (a.target == TagTarget::Channel && link.isOpen()) {
        link.DrainReply(50);
        replyMissed = link.lastReply().isEmpty();
    }
    return link.checkContact(replyMissed);
}

QString downloadAlphaTag(scanner::ScannerLink& link, const TagAddress& a, int alignment,
                         scanner::Contact* contact) {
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
    // Ok stands only if the read itself left a reply; with a null pointer no contact check is
    // made.
    if (contact) {
        // A tag read that got no reply is no empty tag, even when the scanner answers again after.
        const bool answered = !link.lastReply().isEmpty();
        *contact = link.checkContact();
        if (*contact == scanner::Contact::Ok && !answered && link.isOpen())
            *contact = scanner::Contact::Silent;
    }
    return tag.left(kTagLength);
}

int tagChannelLimit(const scanner::ModelTraits& traits) {
    return traits.channelCount;
}

} // namespace qv::trunked
