#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "CUsb.h"
#include "CalendarTime.h"
#include "Format.h"
#include "MqttConfig.h"
#include "MqttPayload.h"
#include "SimBackend.h"
#include "StringTable.h"
#include "TempDir.h"

using namespace nimbary;
using nimbary::testing::TempDir;

namespace {

QJsonObject Parse(const std::string& json) {
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return d.object();
}

// Home Assistant's sensor device classes used here, with the units and state
// classes it accepts for each (homeassistant/components/sensor/const.py:
// DEVICE_CLASS_UNITS, DEVICE_CLASS_STATE_CLASSES; wind_direction with
// measurement_angle since 2025.2).
const std::map<std::string, std::set<std::string>> kAllowedUnits = {
    {"temperature", {"°C", "°F", "K"}},
    {"humidity", {"%"}},
    {"atmospheric_pressure", {"cbar", "bar", "hPa", "mmHg", "inHg", "kPa", "mbar", "Pa", "psi"}},
    {"pressure", {"cbar", "bar", "hPa", "mmHg", "inHg", "kPa", "mbar", "Pa", "psi"}},
    {"wind_speed", {"Beaufort", "ft/s", "km/h", "kn", "m/s", "mph"}},
    {"precipitation", {"cm", "in", "mm"}},
    {"precipitation_intensity", {"in/d", "in/h", "mm/d", "mm/h"}},
    {"wind_direction", {"°"}},
};
const std::map<std::string, std::set<std::string>> kAllowedStateClasses = {
    {"temperature", {"measurement"}},
    {"humidity", {"measurement"}},
    {"atmospheric_pressure", {"measurement"}},
    {"pressure", {"measurement"}},
    {"wind_speed", {"measurement"}},
    {"precipitation", {"measurement", "total", "total_increasing"}},
    {"precipitation_intensity", {"measurement"}},
    {"wind_direction", {"measurement_angle"}},
};

// A published number in its discovery unit, back in the internal unit.
double Internal(const std::string& unit, double v) {
    if (unit == "°C") return v * 1.8 + 32.0;
    return v;  // %, hPa, m/s, °, mm and mm/h are the internal units
}

struct SimStationRig {
    std::unique_ptr<sim::SimBackend> backend;
    std::unique_ptr<CUsb> usb;
    std::unique_ptr<StationData> data;
    explicit SimStationRig(const sim::SimConfig& c)
        : backend(std::make_unique<sim::SimBackend>(std::make_shared<sim::SimStation>(c))),
          usb(std::make_unique<CUsb>(*backend)),
          data(std::make_unique<StationData>(usb.get())) {
        usb->OpenStation();
    }
};

}  // namespace

// Every sensor the simulated station has gets a config that Home Assistant
// accepts, whatever units the station shows: the numbers are metric, the
// config's unit says which, and the state's "units" names what the station
// shows. The sensors a station does not have get none.
TEST(MqttDiscovery, EverySensorOfTheStationInEveryUnitSet) {
    struct Station {
        const char* name;
        bool rain;
        std::set<std::string> sensors;
    };
    const std::set<std::string> common = {"in_temp",      "in_humi",      "ch1_temp", "ch1_humi",
                                          "ch1_dewpoint", "ch1_feellike", "abs_baro", "rel_baro",
                                          "wind",         "gust",         "wind_dir"};
    std::set<std::string> withRain = common;
    withRain.insert({"rain_hour", "rain_day", "rain_week", "rain_month", "rain_total"});
    const Station stations[] = {{"with a rain gauge", true, withRain},
                                {"without a rain gauge", false, common}};
    const uint32_t devId = 0x1A2B3C4D;
    for (const Station& st : stations) {
        sim::SimConfig c;
        c.devId = devId;
        c.frozen = true;
        if (!st.rain) c.presence.flags &= ~QF_RAIN;
        SimStationRig rig(c);
        ASSERT_TRUE(rig.data->ReadSettings());
        for (int t = 0; t < 2; ++t)
            for (int b = 0; b < 3; ++b)
                for (int w = 0; w < 5; ++w)
                    for (int r = 0; r < 2; ++r) {
                        SCOPED_TRACE(std::string(st.name) + " units " + std::to_string(t) +
                                     std::to_string(b) + std::to_string(w) + std::to_string(r));
                        StationSettings s = rig.data->SettingsCopy();
                        s.TempUnit = t;
                        s.BaroUnit = b;
                        s.WindUnit = w;
                        s.RainUnit = r;
                        ASSERT_TRUE(rig.data->WriteSettings(s));
                        ASSERT_TRUE(rig.data->ReadSettings() && rig.data->ReadCurrent());
                        const UnitSet shown = ShownUnits(rig.data->SettingsCopy());
                        ASSERT_EQ(shown.WindUnit, w);
                        const QJsonObject state = Parse(StateJson(rig.data->Current, shown));
                        const QJsonObject units = state["units"].toObject();
                        EXPECT_EQ(units["temperature"].toString().toStdString(),
                                  TempUnitName(shown));
                        EXPECT_EQ(units["pressure"].toString().toStdString(), BaroUnitName(shown));
                        EXPECT_EQ(units["wind"].toString().toStdString(), WindUnitName(shown));
                        EXPECT_EQ(units["rain"].toString().toStdString(), RainUnitName(shown));

                        const std::vector<bool> present =
                            PresentFields(rig.data->Presence, rig.data->Current);
                        std::set<std::string> announced;
                        const auto& fields = PublishedFields();
                        std::vector<double> internal;
                        ForEachMeasurement(rig.data->Current, [&](const auto& v) {
                            internal.push_back(static_cast<double>(v));
                        });
                        for (size_t i = 0; i < fields.size(); ++i) {
                            if (!present[i]) continue;
                            const PublishedField& f = fields[i];
                            announced.insert(f.key);
                            const QJsonObject cfg = Parse(DiscoveryJson("nimbary", devId, f));
                            const std::string cls = cfg["device_class"].toString().toStdString();
                            const std::string unit =
                                cfg["unit_of_measurement"].toString().toStdString();
                            ASSERT_TRUE(kAllowedUnits.count(cls)) << f.key << " " << cls;
                            EXPECT_TRUE(kAllowedUnits.at(cls).count(unit)) << f.key << " " << unit;
                            EXPECT_TRUE(kAllowedStateClasses.at(cls).count(
                                cfg["state_class"].toString().toStdString()))
                                << f.key;
                            EXPECT_EQ(DiscoveryTopic("homeassistant", devId, f),
                                      "homeassistant/sensor/nimbary_1a2b3c4d_" + f.key + "/config");
                            EXPECT_EQ(cfg["unique_id"].toString().toStdString(),
                                      "nimbary_1a2b3c4d_" + f.key);
                            EXPECT_EQ(cfg["state_topic"].toString(), "nimbary/1A2B3C4D/state");
                            EXPECT_EQ(cfg["availability_topic"].toString(),
                                      "nimbary/1A2B3C4D/status");
                            EXPECT_EQ(cfg["value_template"].toString().toStdString(),
                                      "{{ value_json." + f.key + " }}");
                            EXPECT_EQ(cfg["device"].toObject()["identifiers"].toArray()[0],
                                      "nimbary_1a2b3c4d");
                            // The number the template picks is in the config's unit.
                            const QJsonValue v = state[QString::fromStdString(f.key)];
                            if (IsSentinel(internal[i])) {
                                EXPECT_TRUE(v.isNull()) << f.key;
                            } else {
                                ASSERT_TRUE(v.isDouble()) << f.key;
                                EXPECT_NEAR(Internal(unit, v.toDouble()), internal[i], 0.02)
                                    << f.key;
                            }
                        }
                        EXPECT_EQ(announced, st.sensors);
                    }
    }
}

// Each quantity's class, state class and unit, the rain rate and total among
// them, which the simulated station does not report live.
TEST(MqttDiscovery, ClassOfEachQuantity) {
    const struct {
        const char* key;
        const char* deviceClass;
        const char* stateClass;
        const char* unit;
    } cases[] = {
        {"in_temp", "temperature", "measurement", "°C"},
        {"ch3_dewpoint", "temperature", "measurement", "°C"},
        {"ch8_humi", "humidity", "measurement", "%"},
        {"rel_baro", "atmospheric_pressure", "measurement", "hPa"},
        {"gust", "wind_speed", "measurement", "m/s"},
        {"wind_dir", "wind_direction", "measurement_angle", "°"},
        {"rain_rate", "precipitation_intensity", "measurement", "mm/h"},
        {"rain_day", "precipitation", "measurement", "mm"},
        {"rain_total", "precipitation", "total_increasing", "mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const PublishedField* found = nullptr;
        for (const PublishedField& f : PublishedFields())
            if (f.key == c.key) found = &f;
        ASSERT_TRUE(found);
        EXPECT_STREQ(found->deviceClass, c.deviceClass);
        EXPECT_STREQ(found->stateClass, c.stateClass);
        EXPECT_STREQ(found->unit, c.unit);
    }
    EXPECT_EQ(PublishedFields().size(), size_t(kMeasurementFields));

    // A rate the reading holds counts as a sensor; one it lacks does not.
    PresenceBlock p;
    p.Flags = QF_RAIN;
    HistoryRecord r;
    size_t rate = 0;
    while (PublishedFields()[rate].key != "rain_rate") ++rate;
    EXPECT_FALSE(PresentFields(p, r)[rate]);
    r.Rain[RAIN_RATE] = 2.5;
    EXPECT_TRUE(PresentFields(p, r)[rate]);
    p.Flags = 0;
    EXPECT_FALSE(PresentFields(p, r)[rate]);
}

// Metric numbers at the station's resolution; every sentinel, and a
// direction that is none, as null.
TEST(MqttPayload, ValuesAndNullSentinels) {
    const struct {
        MqttQuantity q;
        double value;
        const char* json;
    } cases[] = {
        {MqttQuantity::Temperature, 70.0, "21.11"},
        {MqttQuantity::Temperature, 32.0, "0.00"},
        {MqttQuantity::Temperature, -40.0, "-40.00"},
        {MqttQuantity::Temperature, 70.1, "21.17"},
        {MqttQuantity::Humidity, 45, "45"},
        {MqttQuantity::Pressure, 1013.2, "1013.2"},
        {MqttQuantity::Speed, 3.6, "3.6"},
        {MqttQuantity::Direction, 0, "0"},
        {MqttQuantity::Direction, 359, "359"},
        {MqttQuantity::Direction, 360, "null"},
        {MqttQuantity::Direction, -1, "null"},
        {MqttQuantity::Rain, 123.4, "123.4"},
        {MqttQuantity::RainRate, 2.5, "2.5"},
        {MqttQuantity::Temperature, VAL_INVALID, "null"},
        {MqttQuantity::Temperature, VAL_ABSENT, "null"},
        {MqttQuantity::Temperature, VAL_LOW, "null"},
        {MqttQuantity::Temperature, VAL_HIGH, "null"},
        {MqttQuantity::Humidity, VAL_LOW, "null"},
        {MqttQuantity::Humidity, 8388607, "null"},
        {MqttQuantity::Pressure, VAL_HIGH, "null"},
        {MqttQuantity::Speed, VAL_INVALID, "null"},
        {MqttQuantity::Direction, VAL_INVALID, "null"},
        {MqttQuantity::Rain, VAL_ABSENT, "null"},
        {MqttQuantity::Rain, std::nan(""), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonValue(c.q, c.value), c.json) << c.value;

    // In a whole state, each sentinel kind as JSON's null and nothing else.
    HistoryRecord r;
    r.InTemp = VAL_HIGH;
    r.InHumi = VAL_LOW;
    r.ChTemp[0] = 50.0;
    r.ChHumi[0] = VAL_INVALID;
    r.WindDir = 180;
    const QJsonObject state = Parse(StateJson(r, UnitSet{}));
    EXPECT_TRUE(state["in_temp"].isNull());
    EXPECT_TRUE(state["in_humi"].isNull());
    EXPECT_TRUE(state["ch1_humi"].isNull());
    EXPECT_TRUE(state["ch2_temp"].isNull());  // an absent channel
    EXPECT_DOUBLE_EQ(state["ch1_temp"].toDouble(), 10.0);
    EXPECT_EQ(state["wind_dir"].toInt(), 180);
    EXPECT_EQ(state.size(), kMeasurementFields + 1);  // and "units"
}

// A record carries its station time as ISO 8601 without an offset, and
// every field.
TEST(MqttPayload, RecordTimeAndFields) {
    const struct {
        int year, month, day, hour, minute, second;
        const char* text;
    } times[] = {{2026, 12, 9, 18, 55, 0, "2026-12-09T18:55:00"},
                 {2000, 1, 1, 0, 0, 0, "2000-01-01T00:00:00"},
                 {2024, 2, 29, 23, 59, 59, "2024-02-29T23:59:59"}};
    for (const auto& t : times) {
        CalendarTime c;
        c.Year = t.year;
        c.Month = t.month;
        c.Day = t.day;
        c.Hour = t.hour;
        c.Minute = t.minute;
        c.Second = t.second;
        uint32_t s = 0;
        ASSERT_TRUE(c.ToStationTime(s));
        HistoryRecord r;
        r.RecTime = StationTimeToOleDate(s);
        r.Rain[RAIN_TOTAL] = 812.3;
        const QJsonObject rec = Parse(RecordJson(r));
        EXPECT_EQ(rec["time"].toString().toStdString(), t.text);
        EXPECT_DOUBLE_EQ(rec["rain_total"].toDouble(), 812.3);
        EXPECT_TRUE(rec["in_temp"].isNull());
        EXPECT_EQ(rec.size(), kMeasurementFields + 1);
    }
    HistoryRecord early;
    early.RecTime = 100.0;  // 1900: before any station time
    EXPECT_TRUE(Parse(RecordJson(early))["time"].isNull());
}

// Settings that cannot be used are refused with what is wrong; a password
// never appears in a message.
TEST(MqttConfig, RefusesWhatCannotBeUsed) {
    TempDir dir;
    const std::string pw = dir.File("pw"), ca = dir.File("ca.crt");
    std::ofstream(pw) << "s3cret\r\nsecond line\n";
    std::ofstream(ca) << "-----BEGIN CERTIFICATE-----\n";
    const std::string missing = dir.File("missing");
    using Keys = std::map<std::string, std::string>;
    const struct {
        Keys keys;
        int refusal;  // string id, 0 when accepted
    } cases[] = {
        {{{"Broker", "ftp://host"}}, 2170},
        {{{"Broker", "mqtt://"}}, 2170},
        {{{"Broker", "mqtt://host:0"}}, 2170},
        {{{"Broker", "mqtt://host:65536"}}, 2170},
        {{{"Broker", "mqtt://host:12x"}}, 2170},
        {{{"Broker", "mqtt://host:"}}, 2170},
        {{{"Broker", "mqtt://ho st"}}, 2170},
        {{{"Broker", "mqtt://host/path"}}, 2170},
        {{{"Broker", "mqtt://[::1"}}, 2170},
        {{{"Broker", "mqtt://alice:s3cret@host"}}, 2171},
        {{{"Broker", "mqtt://host"}, {"Topic", ""}}, 2174},
        {{{"Broker", "mqtt://host"}, {"Topic", "a/+/b"}}, 2174},
        {{{"Broker", "mqtt://host"}, {"Topic", "nimbary/"}}, 2174},
        {{{"Broker", "mqtt://host"}, {"Discovery", "home#"}}, 2174},
        {{{"Broker", "mqtt://host"}, {"StateInterval", "0"}}, 2174},
        {{{"Broker", "mqtt://host"}, {"StateInterval", "ten"}}, 2174},
        {{{"Broker", "mqtt://host"}, {"PasswordFile", pw}}, 2175},
        {{{"Broker", "mqtt://host"}, {"User", "alice"}, {"PasswordFile", missing}}, 2172},
        {{{"Broker", "mqtt://host"}, {"User", "alice"}, {"PasswordFile", dir.Path()}}, 2172},
        {{{"Broker", "mqtts://host"}, {"CaFile", missing}}, 2173},
        {{{"Broker", "mqtt://host"}, {"CaFile", ca}}, 2176},
        {{{"Broker", "mqtts://host"}, {"CaFile", ca}, {"User", "alice"}, {"PasswordFile", pw}}, 0},
        {{{"Broker", "mqtt://[::1]:1884"}, {"Discovery", ""}}, 0},
        {{{"Broker", ""}}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.count("Broker") ? c.keys.at("Broker") : "(none)");
        MqttConfig out;
        const std::string error = LoadMqttConfig(c.keys, out);
        if (c.refusal == 0) {
            EXPECT_EQ(error, "");
            continue;
        }
        EXPECT_FALSE(out.Enabled());
        // The message is the string's own text around what was given.
        const std::string pattern = text::Load(c.refusal);
        EXPECT_EQ(error.substr(0, pattern.find('%')), pattern.substr(0, pattern.find('%')))
            << error;
        EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
    MqttConfig out;
    ASSERT_EQ(LoadMqttConfig({{"BROKER", "mqtts://Broker.Example"},
                              {"user", "alice"},
                              {"passwordfile", pw},
                              {"Topic", "club/roof"},
                              {"stateinterval", "30"}},
                             out),
              "");
    EXPECT_TRUE(out.tls);
    EXPECT_EQ(out.host, "Broker.Example");
    EXPECT_EQ(out.port, 8883);
    EXPECT_EQ(out.password, "s3cret");  // the first line, without its line end
    EXPECT_EQ(out.topic, "club/roof");
    EXPECT_EQ(out.discovery, "homeassistant");
    EXPECT_EQ(out.stateInterval, 30);
    EXPECT_EQ(out.BrokerKey(), "mqtts://broker.example:8883");
}
