#pragma once
// The chunked download of the replicated static tables.
#include <cstddef>
#include <cstdint>

#include "model/operations/catalog/CatalogOperation.h"

namespace MMO::Common::Operations {

class Cl2Rc_DownloadData : public CatalogOperation<EType::Cl2Rc_DownloadData, EOperationRoute::Cl2Rc> {
public:
    // [Limit: bytes] The whole download, all chunks together: far above what
    // the content tables take, so only a peer that never says complete (or
    // sends garbage) reaches it; the download then stops and keeps nothing.
    static constexpr std::size_t kMaxTotalBytes = 64u * 1024u * 1024u;
    // [Limit: chunks] The same for a peer that sends empty chunks for ever.
    static constexpr int32_t kMaxChunkCount = 4096;

    struct Request : OperationRecord<Request> {
        uint8_t m_dataType = 0;  // 0: the replicated static tables
        int32_t m_position = 0;  // chunk number, from 0
        VORB_RECORD(Request, m_dataType, m_position)
    };
    struct Response : OperationRecord<Response> {
        bool m_complete = false;  // the last chunk
        std::optional<std::vector<uint8_t>> m_data;
        VORB_RECORD(Response, m_complete, m_data)
    };
};

}  // namespace MMO::Common::Operations
