// The ten navigation sentences the speech benchmarks speak.
#pragma once

namespace speechbench {

inline const char* const kSentences[] = {
    "請往中山路方向", "前方300公尺右轉", "請往忠孝東路三段方向", "請在第一個路口左轉，進入民生東路。",
    "前方500公尺有測速照相", "請往國道1號方向", "還有1.5公里到達目的地", "請靠右行駛，往高速公路",
    "請往台北市信義區松仁路100號方向", "您已到達目的地附近，導航結束。",
};

}  // namespace speechbench
