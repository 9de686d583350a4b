#pragma once

namespace quor::design {

// Without a GPU, OpenGL is Mesa's llvmpipe: it maps LLVM and compiles every pipeline state the
// views use, over 100 MiB resident to draw rectangles, text and images, which Qt Quick's own
// software renderer draws without. A renderer the user chose is kept. Call before the first
// window.
void preferSoftwareRendererWithoutGPU();

}  // namespace quor::design
