#pragma once
// A small library that touches every part of the format: nested groups, a
// two-dimensional table with an empty cell, every symbol kind, references
// between symbols and a composite sign.
inline constexpr const char* kFixtureLibrary = R"json({
  "format": "gly",
  "version": 1,
  "catalogue": [
    {"level": 0, "name": "Проба"},
    {"level": 1, "name": "Линии"},
    {"level": 2, "code": 100, "type": 2, "name": "Дорога", "description": "Дорога грунтовая"},
    {"level": 2, "code": 0, "type": 1, "name": "Мосты", "table": {
      "dimensions": [{"name": "Материал", "size": 2, "labels": ["дерево", "камень"]}, {"size": 3}],
      "cells": [
        {"at": [1, 2], "entries": [{"code": 300, "name": "Мост каменный"}, {"code": 301, "name": "Мост большой"}]},
        {"at": [0, 0], "entries": [{"code": 100, "name": "Мост деревянный"}]}
      ]}},
    {"level": 1, "name": "Площади"},
    {"level": 2, "code": 300, "type": 9, "name": "Болото"},
    {"level": 2, "code": 400, "type": 4, "name": "Лес с опушкой"},
    {"level": 2, "code": 400, "type": -3, "name": "Лес (знак)"},
    {"level": 1, "code": 200, "type": 2, "name": "Церковь"}
  ],
  "symbols": [
    {"code": 100, "type": "PEN", "layers": [
      {"colour": [200, 100, 0], "style": 1, "width": 0.5, "offset": -0.1, "dash": 3.5, "gap": 1.25,
       "delay": 0.75, "template": "1042", "pen_marker": 200, "begin_marker": 200, "begin_offset": 2,
       "end_marker": 200, "end_offset": 1.5},
      {"style": 0, "width": 2}]},
    {"code": 200, "type": "MARKER", "name": "крест", "layers": [
      {"font": "DejaVu Sans", "char": 10013, "rotated": true, "bbox": [-2.5, -3, 2.5, 3], "size": 6,
       "offset_x": 0.5, "offset_y": -0.5, "colour": [0, 0, 255]}]},
    {"code": 250, "type": "MARKER", "layers": [{"font": "DejaVu Sans", "char": 61440}]},
    {"code": 300, "type": "FILL", "layers": [
      {"fill": 0, "flags": "00110", "period_x": 4, "period_y": 5, "offset_x": 1, "offset_y": 2, "width": 0.3,
       "fill_marker": 200, "colour": [0, 128, 0]},
      {"fill": 3, "period_y": 2, "fill_line": 100}]},
    {"code": 400, "type": "COMPOSITE", "outline": 100, "fill": 300}
  ]
})json";
