#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <vector>

// The lane server's side of the JSON lane protocol: its records and the
// messages it sends. Written names are spelled out here, apart from the
// program's own tables, so that the simulator checks the program rather than
// agreeing with it by construction.
namespace tavik::sim {

// One device on a simulated lane. Function and device are sent as written,
// so a lane may carry spellings the program must accept or refuse.
struct SimLaneDevice {
    QString serial;
    QString function = QStringLiteral("RealShot");
    QString device = QStringLiteral("ETarget");
    bool connected = true;

    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

struct SimLane {
    std::int64_t lane = 0;
    std::vector<SimLaneDevice> devices;

    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// A scored shot as the lane server sends it; absent fields are left out of the message.
struct SimLaneShot {
    std::int64_t index = 0;
    std::int64_t time = 0;
    std::int64_t relay = 1;
    std::int64_t phase = 0;
    std::optional<double> x;
    std::optional<double> y;
    // "Value": "I", "D" and "X"; no "Value" key when all three are absent.
    std::optional<std::int64_t> integerPart;
    std::optional<std::int64_t> decimalPart;
    std::optional<std::int64_t> innerTen;
    std::optional<std::int64_t> direction;
    std::optional<bool> valid;
    std::optional<bool> miss;
};

// One message as a line: compact JSON followed by a carriage return.
[[nodiscard]] QByteArray encodeLine(const nlohmann::ordered_json& message);

[[nodiscard]] nlohmann::ordered_json shotMessage(std::int64_t lane, const SimLaneShot& shot);
[[nodiscard]] nlohmann::ordered_json matchMessage(std::int64_t lane);
[[nodiscard]] nlohmann::ordered_json sightingMessage(std::int64_t lane);
[[nodiscard]] nlohmann::ordered_json relayStartMessage(std::int64_t lane, std::int64_t relay);
[[nodiscard]] nlohmann::ordered_json setBibMessage(std::int64_t lane, std::int64_t bib,
                                                   const QString& name, const QString& surname);
[[nodiscard]] nlohmann::ordered_json connectMessage(std::int64_t lane, const SimLaneDevice& device);
[[nodiscard]] nlohmann::ordered_json disconnectMessage(std::int64_t lane,
                                                       const SimLaneDevice& device);
[[nodiscard]] nlohmann::ordered_json setTargetMessage(std::int64_t lane, const QString& uuid,
                                                      const QString& tag, std::int64_t distance);
// {"Type":"Answer","Cmd","Status"} and, when given, "Result".
[[nodiscard]] nlohmann::ordered_json answerMessage(
    const QString& cmd, const QString& status,
    const std::optional<nlohmann::ordered_json>& result = std::nullopt);

// Plausible scored shots for a 10 m air rifle face: hits scattered around the
// centre, scored in tenths (10.9 within 2.5 mm, 0.1 less per further 0.25 mm),
// inner ten within 2.5 mm, the direction index of the hit. Deterministic for a seed.
class SimShotGenerator {
public:
    explicit SimShotGenerator(std::uint32_t seed = 1, double spreadMm = 4.0);

    // The next shot; its index counts from 0 and its time is the given one.
    [[nodiscard]] SimLaneShot next(std::int64_t time);

private:
    std::mt19937 m_random;
    std::normal_distribution<double> m_spread;
    std::int64_t m_index = 0;
};

}  // namespace tavik::sim
