// Type descriptions built from member lists, and the cache that holds them.
#include <gtest/gtest.h>

#include <thread>

#include "model/serializer/VorbSerializer.h"
#include "model/world/Vec3.h"

using namespace Oradun::Vorb;
using MMO::Common::Vec3;

namespace {

enum class EColor : int32_t { Red = 1 };

// One member for each kind of description the test checks. The order matters, because the
// expectations are matched by index.
struct Sample {
    int32_t m_id = 0;
    std::optional<Vec3> m_pos;
    std::vector<int32_t> m_list;
    OrderedMap<std::string, float> m_map;
    NString m_name;
    std::optional<float> m_maybe;
    EColor m_color = EColor::Red;
    std::vector<uint8_t> m_blob;
    VORB_RECORD(Sample, m_id, m_pos, m_list, m_map, m_name, m_maybe, m_color, m_blob)
};

class Prop {
public:
    int32_t Get() const { return v; }
    void Set(int32_t x) { v = x; }
    VORB_MEMBERS(Prop, VORB_PROP(Value, Get, Set))

private:
    int32_t v = 0;
};

}  // namespace

TEST(TypeCache, DescribesRecordMembersInOrder) {
    VorbSerializer s;
    // The lookup returns the general member description; the member list is only reachable through
    // the type description, hence the cast.
    auto info = std::dynamic_pointer_cast<const VorbTypeInfo>(s.GetVorbMemberInfo<Sample>());
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->IsContainerObject);
    EXPECT_TRUE(info->IsNullable);
    EXPECT_EQ(info->MemberType, EnVorbMemberType::Object);
    // Fatal on a mismatch, because the loop below indexes eight entries.
    ASSERT_EQ(info->Members.size(), 8u);

    // Nullable does not depend on std::optional: the list, map, text and byte array are nullable
    // without it. The byte array has a known kind of its own and is not generic, unlike the
    // integer list, though both are arrays.
    struct Expect {
        const char* name;
        EnVorbKnownType kind;
        bool nullable, fast, container, generic, dict, array;
    } expect[] = {
        {"m_id", EnVorbKnownType::Int32, false, true, false, false, false, false},
        {"m_pos", EnVorbKnownType::Unknown, true, false, true, false, false, false},
        {"m_list", EnVorbKnownType::Unknown, true, false, false, true, false, true},
        {"m_map", EnVorbKnownType::Unknown, true, false, false, true, true, false},
        {"m_name", EnVorbKnownType::String, true, true, false, false, false, false},
        {"m_maybe", EnVorbKnownType::Single, true, false, false, false, false, false},
        {"m_color", EnVorbKnownType::Enum, false, false, false, false, false, false},
        {"m_blob", EnVorbKnownType::ByteArray, true, false, false, false, false, true},
    };
    for (size_t i = 0; i < 8; ++i) {
        const auto& m = *info->Members[i];
        SCOPED_TRACE(expect[i].name);
        EXPECT_EQ(m.Info, expect[i].name);
        EXPECT_EQ(m.MemberType, EnVorbMemberType::Field);
        EXPECT_EQ(m.KnownType, expect[i].kind);
        EXPECT_EQ(m.IsNullable, expect[i].nullable);
        EXPECT_EQ(m.IsSupportedPrimitive, expect[i].fast);
        EXPECT_EQ(m.IsContainerObject, expect[i].container);
        EXPECT_EQ(m.IsGeneric, expect[i].generic);
        EXPECT_EQ(m.IsDictionary, expect[i].dict);
        EXPECT_EQ(m.IsArray, expect[i].array);
    }
    // Index 5 is m_maybe, whose description also links to that of the float inside the optional.
    EXPECT_TRUE(info->Members[5]->NullableUnderlyingType);
    // Describing the record put its nested record into the cache.
    EXPECT_TRUE(s.TypeCache().GetTypeInfo(TypeOf<Vec3>(), false));
}

TEST(TypeCache, PropertyAccessorsAndCacheOperations) {
    VorbSerializer s;
    auto info = std::dynamic_pointer_cast<const VorbTypeInfo>(s.GetVorbMemberInfo<Prop>());
    ASSERT_TRUE(info);
    const auto& m = *info->Members.at(0);
    EXPECT_EQ(m.MemberType, EnVorbMemberType::Property);
    Prop p;
    int32_t in = 42, out = 0;
    // The accessors take untyped pointers to the object and the value, so the caller must pass
    // exactly the property's own types, here Prop and int32_t.
    m.PropertySetter(&p, &in);
    m.PropertyGetter(&p, &out);
    EXPECT_EQ(out, 42);

    auto& cache = s.TypeCache();
    // Nothing has described Sample on this serializer yet, so the lookup returns null instead of
    // building a description.
    EXPECT_EQ(cache.GetTypeInfo(TypeOf<Sample>(), false), nullptr);
    s.Initialize<Sample>();
    auto first = cache.GetTypeInfo(TypeOf<Sample>(), false);
    EXPECT_TRUE(first);
    // An insertion never replaces what is there.
    EXPECT_EQ(cache.CacheInsert(TypeOf<Sample>(), detail::Describe<Sample>(nullptr)), first);
    // The result tells whether an entry was there, so the second removal returns false.
    EXPECT_TRUE(cache.RemoveEntry(TypeOf<Sample>()));
    EXPECT_FALSE(cache.RemoveEntry(TypeOf<Sample>()));
    s.ClearCache();
    EXPECT_EQ(cache.Count(), 0u);
}

// The threads start on an empty cache, so several may try to describe Sample at once, and all must
// still end up with the same object.
TEST(TypeCache, ConcurrentLookupsAgreeOnOneDescription) {
    VorbSerializer s;
    // Sized before the threads start, so each one writes only its own slot and the vector needs no
    // lock. The slots are read after the joins.
    std::vector<std::shared_ptr<const VorbMemberInfo>> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 200; ++k) seen[size_t(i)] = s.GetVorbMemberInfo<Sample>();
        });
    for (auto& t : threads) t.join();
    // Compares pointers, not contents: an equal but separate description would fail.
    for (auto& d : seen) EXPECT_EQ(d, seen[0]);
}
