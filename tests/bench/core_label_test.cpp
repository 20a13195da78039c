/*
 * Checks split_core_label against a table. A trailing p-kerne, e-kerne or lpe-kerne label, or a g,
 * d or ccd label with digits, is split off. Any other tail leaves the whole name as the base with
 * an empty label.
 */
#include "bench/core_label.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

TEST(SplitCoreLabel, SplitsOnlyUnitLabels) {
  struct Case {
    std::string core, base, label;
  };
  // Lookalikes stay whole: d2h, qd32, nt and klasse3 are not unit labels. A bare prefix without
  // digits (x_ccd, x_d, x_g) or digits followed by a letter (x_g2a) is not split either. A name
  // whose base would be empty, such as _g2, also stays whole.
  for (const Case& c : std::vector<Case>{
           {"cpu_int_scalar_1t_p-kerne", "cpu_int_scalar_1t", "p-kerne"},
           {"cpu_int_scalar_1t_e-kerne", "cpu_int_scalar_1t", "e-kerne"},
           {"cpu_int_scalar_1t_lpe-kerne", "cpu_int_scalar_1t", "lpe-kerne"},
           {"gpu_fp32_fma_g2", "gpu_fp32_fma", "g2"},
           {"ssd_seq_read_d1", "ssd_seq_read", "d1"},
           {"cpu_int_scalar_1t_ccd0", "cpu_int_scalar_1t", "ccd0"},
           {"cpu_int_scalar_1t_ccd12", "cpu_int_scalar_1t", "ccd12"},
           {"gpu_link_d2h", "gpu_link_d2h", ""},
           {"ssd_rand4k_qd32", "ssd_rand4k_qd32", ""},
           {"cpu_fp_simd_nt", "cpu_fp_simd_nt", ""},
           {"cpu_int_scalar_1t_klasse3", "cpu_int_scalar_1t_klasse3", ""},
           {"x_ccd", "x_ccd", ""},
           {"x_d", "x_d", ""},
           {"x_g", "x_g", ""},
           {"x_g2a", "x_g2a", ""},
           {"x_", "x_", ""},
           {"_g2", "_g2", ""},
           {"plain", "plain", ""},
       }) {
    auto [base, label] = split_core_label(c.core);
    EXPECT_EQ(base, c.base) << c.core;
    EXPECT_EQ(label, c.label) << c.core;
  }
}

}  // namespace
}  // namespace quorvalen
