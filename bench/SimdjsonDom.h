#pragma once
// The yardstick of the decoding benchmarks: simdjson's DOM parse of the same bytes, its
// parser reused as a long-lived reader would reuse it.
#include <QByteArray>
#include <benchmark/benchmark.h>
#include <simdjson.h>

inline void parseWithSimdjsonDom(benchmark::State &state, const QByteArray &json)
{
    const simdjson::padded_string padded(json.constData(), size_t(json.size()));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element doc;
        if (parser.parse(padded).get(doc) != simdjson::SUCCESS)
            state.SkipWithError("simdjson refused the answer");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}
