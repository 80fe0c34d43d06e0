#pragma once
// Chat: channel 1 is the general channel, a clan has its own channel, a
// private conversation is filed under the partner's account id.
#include <cstddef>
#include <cstdint>

#include "model/operations/catalog/CatalogOperation.h"
#include "model/operations/catalog/OperationEnums.h"

namespace MMO::Common::Operations {

class Cl2Rc_ChatState : public CatalogOperation<EType::Cl2Rc_ChatState, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_iChatChannelId = 0;
        uint8_t m_state = 0;       // EChatSatet value
        int32_t m_iMessageId = 0;  // last message held for the channel; 0 none
        VORB_RECORD(Request, m_iChatChannelId, m_state, m_iMessageId)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Rc_ChatMessage : public CatalogOperation<EType::Cl2Rc_ChatMessage, EOperationRoute::Cl2Rc> {
public:
    // [Limit: UTF-16 units] A longer line is cut to this before sending
    // (CutChatMessage, ChatText.h).
    static constexpr std::size_t kMaxMessageLength = 250;

    struct Request : OperationRecord<Request> {
        uint8_t m_type = 0;        // EChatMessageType value
        int32_t m_iChannelId = 0;  // for a private line the partner's account id
        NString m_message;
        int32_t m_iMessageId = 0;
        VORB_RECORD(Request, m_type, m_iChannelId, m_message, m_iMessageId)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

// A moderator bans the writer of a chat line.
class Cl2Rc_ChatBan : public CatalogOperation<EType::Cl2Rc_ChatBan, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_iChannelId = 0;
        NString m_userName;
        NString m_message;
        int32_t m_iHours = 0;  // [Units: h] the ban's length
        int32_t m_iAccId = 0;  // the writer's account id
        VORB_RECORD(Request, m_iChannelId, m_userName, m_message, m_iHours, m_iAccId)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

}  // namespace MMO::Common::Operations
