// The insurance rate table is read apart from the other built-in tables: not at start-up, but
// once, on its first use or on a helper thread; a damaged packet of it is reported by every use
// while the other tables keep working.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "data/DataPacket.h"
#include "data/DmRisk.h"
#include "data/refdata/EmbeddedTables.h"

namespace tillwise {
namespace {

// The built-in packets, counting how often each is asked for (from any thread), optionally with
// the rate table's packet cut short.
class CountingSource {
public:
    explicit CountingSource(bool damageRates = false) : damageRates_(damageRates) {}

    TdmRisk::PacketSource Source() {
        return [this](std::string_view name) {
            {
                std::lock_guard lock(mutex_);
                ++asked_[std::string(name)];
            }
            auto packet = BuiltInTablePacket(name);
            if (damageRates_ && name == "cdsCIRates")
                packet.resize(packet.size() - 3);
            return packet;
        };
    }
    int Asked(const std::string& name) {
        std::lock_guard lock(mutex_);
        return asked_[name];
    }

private:
    bool damageRates_;
    std::mutex mutex_;
    std::map<std::string, int> asked_;
};

enum class Loading { OnFirstUse, InBackground };

class RateTableLoading : public ::testing::TestWithParam<Loading> {
protected:
    std::unique_ptr<TdmRisk> Start(CountingSource& source) {
        auto dm = std::make_unique<TdmRisk>(source.Source());
        if (GetParam() == Loading::InBackground) {
            dm->LoadRatesInBackground();
            dm->LoadRatesInBackground(); // a second start changes nothing
        } else {
            EXPECT_EQ(source.Asked("cdsCIRates"), 0) << "the rate table was read at start-up";
        }
        return dm;
    }
};

TEST_P(RateTableLoading, IsReadOnceAndHoldsThePublishedRows) {
    CountingSource source;
    auto dm = Start(source);
    ASSERT_TRUE(dm->FindCIRates(1032, 401001));
    EXPECT_EQ(dm->cdsCIRates().AsInteger("Base70"), 100);
    EXPECT_FALSE(dm->FindCIRates(1032, 401099));
    EXPECT_EQ(dm->cdsCIRates().StoredRowCount(), 294800);
    EXPECT_EQ(source.Asked("cdsCIRates"), 1);
    for (const char* other : {"cdsCrops", "cdsCIPrice", "cdsPYMatrix", "cdsVCost", "cdsTRWRA"})
        EXPECT_EQ(source.Asked(other), 1) << other;
}

TEST_P(RateTableLoading, ADamagedRatePacketIsReportedByEveryUseAndSparesTheOtherTables) {
    CountingSource source(/*damageRates=*/true);
    std::unique_ptr<TdmRisk> dm;
    ASSERT_NO_THROW(dm = Start(source));
    EXPECT_TRUE(dm->FindTRWRA(401001));
    EXPECT_TRUE(dm->FindCIPrice(32));
    EXPECT_TRUE(dm->FindPYMatrix(2, 9));
    EXPECT_THROW(dm->FindCIRates(1032, 401001), DataPacketError);
    EXPECT_THROW(dm->cdsCIRates(), DataPacketError);
    EXPECT_THROW(dm->FindCIRates(1032, 401001), DataPacketError);
    EXPECT_EQ(source.Asked("cdsCIRates"), 1) << "a damaged packet is read once, not retried";
    EXPECT_TRUE(dm->FindTRWRA(401001));
}

INSTANTIATE_TEST_SUITE_P(Modes, RateTableLoading,
                         ::testing::Values(Loading::OnFirstUse, Loading::InBackground),
                         [](const auto& info) {
                             return info.param == Loading::OnFirstUse ? "OnFirstUse"
                                                                      : "InBackground";
                         });

// A window closed at once goes while its rate table is still being read: the module waits for
// the helper thread instead of leaving it to write into a table that is gone.
TEST(RateTableLoadingEnd, AModuleGoingWhileItsRatesAreReadWaitsForThem) {
    std::promise<void> started, go;
    std::shared_future<void> goSignal = go.get_future().share();
    std::atomic<bool> sourceDone{false};
    auto dm = std::make_unique<TdmRisk>([&](std::string_view name) {
        if (name != "cdsCIRates")
            return BuiltInTablePacket(name);
        started.set_value();
        goSignal.wait();
        auto packet = BuiltInTablePacket(name);
        sourceDone = true;
        return packet;
    });
    dm->LoadRatesInBackground();
    started.get_future().wait();
    go.set_value();
    dm.reset();
    EXPECT_TRUE(sourceDone.load());
}

} // namespace
} // namespace tillwise
