// A scene run of a test with the scenes wanted and a real scene window under a private Xvfb,
// published in the run's scene session; the stop flag and the diagnostics start and end
// cleared.
#pragma once

#include <gtest/gtest.h>

#include "bench/stop_flag.h"
#include "diagnostics/diagnostics.h"
#include "szenen/lauf/auftrag.h"
#include "szenen_anzeige/fenster_unter_xvfb.h"
#include "szenen_gpu/software_device.h"

namespace quorvalen {

class SceneRunInTheWindow : public SoftwareSceneGpu {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fenster_.open()) << "no window under Xvfb";
    SoftwareSceneGpu::SetUp();
    scenes_.SCENES_WANTED.store(true);
    scenes_.publish_window(fenster_.fenster());
    STOP_REQUESTED.store(false);
    DIAGNOSTICS.take();
  }
  void TearDown() override {
    STOP_REQUESTED.store(false);
    DIAGNOSTICS.take();
    SoftwareSceneGpu::TearDown();
  }

  FensterUnterXvfb fenster_;
  SzenenSitzung scenes_;
};

}  // namespace quorvalen
