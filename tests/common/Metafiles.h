#pragma once
// Small Windows metafiles made by the tests themselves: a filled rectangle drawn by
// records of the formats' public specifications, 200 by 100 units.

#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <initializer_list>

namespace testmeta {

inline void Put16(QByteArray& b, std::uint16_t v)
{
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}
inline void Put32(QByteArray& b, std::uint32_t v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

// A placeable WMF: a rectangle filled with the colour 0x00BBGGRR.
inline QByteArray Wmf(std::uint32_t Color = 0x000000FF)
{
    QByteArray body;
    auto record = [&body](std::uint16_t function, std::initializer_list<std::uint16_t> params) {
        Put32(body, std::uint32_t(3 + params.size()));
        Put16(body, function);
        for (std::uint16_t p : params)
            Put16(body, p);
    };
    record(0x020B, {0, 0});     // window origin
    record(0x020C, {100, 200}); // window extent (height, width)
    Put32(body, 7);             // solid brush
    Put16(body, 0x02FC);
    Put16(body, 0);
    Put32(body, Color);
    Put16(body, 0);
    record(0x012D, {0});               // select it
    record(0x041B, {90, 190, 10, 10}); // rectangle: bottom, right, top, left
    record(0x0000, {});                // end
    QByteArray header;
    Put16(header, 1);
    Put16(header, 9);
    Put16(header, 0x0300);
    Put32(header, std::uint32_t((18 + body.size()) / 2));
    Put16(header, 1);
    Put32(header, 7);
    Put16(header, 0);
    QByteArray placeable;
    Put32(placeable, 0x9AC6CDD7);
    for (std::uint16_t v : {0, 0, 0, 200, 100, 96})
        Put16(placeable, v);
    Put32(placeable, 0);
    std::uint16_t sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum ^= qFromLittleEndian<std::uint16_t>(placeable.constData() + i);
    Put16(placeable, sum);
    return placeable + header + body;
}

// An EMF: a rectangle filled with the colour 0x00BBGGRR.
inline QByteArray Emf(std::uint32_t Color = 0x0000FF00)
{
    QByteArray body;
    auto record = [&body](std::uint32_t type, std::initializer_list<std::uint32_t> params) {
        Put32(body, type);
        Put32(body, std::uint32_t(8 + 4 * params.size()));
        for (std::uint32_t p : params)
            Put32(body, p);
    };
    record(39, {1, 0, Color, 0}); // solid brush as object 1
    record(37, {1});              // select it
    record(43, {10, 10, 190, 90}); // rectangle
    record(14, {0, 16, 20});       // end
    QByteArray header;
    Put32(header, 1);
    Put32(header, 88);
    for (std::uint32_t v : {0u, 0u, 199u, 99u, 0u, 0u, 5291u, 2619u})
        Put32(header, v);
    Put32(header, 0x464D4520);
    Put32(header, 0x10000);
    Put32(header, std::uint32_t(88 + body.size()));
    Put32(header, 5);
    Put16(header, 2);
    Put16(header, 0);
    for (std::uint32_t v : {0u, 0u, 0u, 1920u, 1080u, 508u, 285u})
        Put32(header, v);
    return header + body;
}

} // namespace testmeta
