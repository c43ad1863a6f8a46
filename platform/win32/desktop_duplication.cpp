/*
 * Opens one duplication per attached monitor, keeps a copy of each picture in ordinary memory and
 * cuts areas out of those copies. Open builds the whole set or nothing. Update then carries the
 * changed rectangles from a frame's texture into a staging texture and on into the monitor's pixel
 * buffer, and picks up the pointer's shape and position on the way. Pictures and Pointer only read
 * what Update left behind, so before the first Update the pictures are black and there is no
 * pointer.
 */
#include "platform/win32/desktop_duplication.h"

#include "platform/win32/cursor_pixel.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"

#include <d3d11.h>
#include <dxgi1_2.h>

#include <algorithm>
#include <cstring>

namespace platform {
namespace win32 {

namespace {

// Rectangles that do not meet give a width or height of 0, not a negative one, which callers test
// for.
Rect Intersection(const Rect& a, const Rect& b) {
  const int left = std::max(a.left, b.left), top = std::max(a.top, b.top);
  const int right = std::min(a.right(), b.right()), bottom = std::min(a.bottom(), b.bottom());
  return Rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

std::string Why(const char* what, HRESULT result) {
  return std::string(what) + ": " + ErrorText(static_cast<DWORD>(result));
}

// The frame's resources go back to the duplication whatever happens.
class FrameHold {
 public:
  // The pointer is borrowed, so the duplication must outlive the hold. Create one only after
  // AcquireNextFrame succeeded, since there is no frame to release otherwise.
  explicit FrameHold(IDXGIOutputDuplication* duplication) : duplication(duplication) {}
  ~FrameHold() { duplication->ReleaseFrame(); }
  FrameHold(const FrameHold&) = delete;
  FrameHold& operator=(const FrameHold&) = delete;

 private:
  IDXGIOutputDuplication* duplication;
};

}  // namespace

// Offsets are differences of desktop coordinates, so monitors left of or above the origin work
// too. With an area from x = 1900, 100 wide, and a monitor starting at 1920, the shared part is 80
// wide: it is read from the monitor's column 0 and written to column 20 of the output.
void CopyFromOutputs(const Rect& area, const std::vector<OutputPicture>& outputs, uint8_t* out,
                     int outStride) {
  const size_t rowBytes = static_cast<size_t>(area.width) * 4;
  // Clearing comes first because the monitors may cover only part of the area. Only the area's own
  // bytes are cleared; padding up to outStride stays as it was.
  for (int y = 0; y < area.height; ++y) std::memset(out + static_cast<size_t>(y) * outStride, 0, rowBytes);
  for (const OutputPicture& output : outputs) {
    const Rect part = Intersection(area, output.desktop);
    if (part.width <= 0 || part.height <= 0 || !output.pixels) continue;
    for (int y = 0; y < part.height; ++y) {
      const uint8_t* from = output.pixels +
                            static_cast<size_t>(part.top - output.desktop.top + y) * output.stride +
                            static_cast<size_t>(part.left - output.desktop.left) * 4;
      uint8_t* to = out + static_cast<size_t>(part.top - area.top + y) * outStride +
                    static_cast<size_t>(part.left - area.left) * 4;
      std::memcpy(to, from, static_cast<size_t>(part.width) * 4);
    }
  }
}

// What one monitor needs between calls of Update. The device and context are those of its adapter,
// so monitors on the same adapter use the same ones.
struct DesktopDuplication::Output {
  Rect desktop;
  ComPtr<ID3D11Device> device;
  ComPtr<ID3D11DeviceContext> context;
  ComPtr<IDXGIOutputDuplication> duplication;
  // Receives the changed parts of each frame on the graphics side and is the only texture here
  // that is mapped for reading.
  ComPtr<ID3D11Texture2D> staging;
  std::vector<uint8_t> pixels;  // the monitor's picture, kept between frames
  int stride = 0;
  // Set once a full picture has reached `pixels`. Until then Update waits longer for a frame and
  // copies all of it, because rectangles of changes mean nothing without a picture to apply them
  // to.
  bool haveFrame = false;
  std::vector<uint8_t> metadata;
  std::vector<uint8_t> shape;
};

// Both are defined here, after Output, because destroying the vector of unique_ptr needs the
// complete type.
DesktopDuplication::DesktopDuplication() = default;
DesktopDuplication::~DesktopDuplication() = default;

// Every early return drops the set built so far and with it the duplications already opened, so
// the caller never gets a part of the desktop.
std::unique_ptr<DesktopDuplication> DesktopDuplication::Open(std::string& why) {
  if (GetSystemMetrics(SM_REMOTESESSION)) {
    why = "this is a remote session";
    return nullptr;
  }
  ComPtr<IDXGIFactory1> factory;
  HRESULT r = CreateDXGIFactory1(__uuidof(IDXGIFactory1), factory.OutVoid());
  if (FAILED(r)) {
    why = Why("no DXGI", r);
    return nullptr;
  }
  std::unique_ptr<DesktopDuplication> duplication(new DesktopDuplication);
  for (UINT a = 0;; ++a) {
    ComPtr<IDXGIAdapter1> adapter;
    if (factory->EnumAdapters1(a, adapter.Out()) == DXGI_ERROR_NOT_FOUND) break;
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    bool deviceTried = false;
    for (UINT o = 0;; ++o) {
      ComPtr<IDXGIOutput> output;
      if (adapter->EnumOutputs(o, output.Out()) == DXGI_ERROR_NOT_FOUND) break;
      DXGI_OUTPUT_DESC outputDesc{};
      if (FAILED(output->GetDesc(&outputDesc)) || !outputDesc.AttachedToDesktop) continue;
      // The device of the adapter that drives the output: a duplication
      // opened anywhere else fails (hybrid graphics: DXGI_ERROR_UNSUPPORTED).
      if (!deviceTried) {
        // One device serves all outputs of the adapter, and an adapter without an attached output
        // gets none.
        deviceTried = true;
        const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                            D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_1};
        // Direct3D demands the driver type UNKNOWN when an adapter is named; asking for HARDWARE
        // as well would fail.
        r = D3D11CreateDevice(adapter.Get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, levels,
                              sizeof levels / sizeof levels[0], D3D11_SDK_VERSION, device.Out(),
                              nullptr, context.Out());
        if (FAILED(r)) {
          why = Why("no Direct3D 11 device on the graphics adapter", r);
          return nullptr;
        }
      }
      ComPtr<IDXGIOutput1> output1;
      r = output->QueryInterface(__uuidof(IDXGIOutput1), output1.OutVoid());
      if (FAILED(r)) {
        why = Why("the system has no desktop duplication (before Windows 8)", r);
        return nullptr;
      }
      auto entry = std::make_unique<Output>();
      r = output1->DuplicateOutput(device.Get(), entry->duplication.Out());
      if (FAILED(r)) {
        why = Why("a monitor cannot be duplicated", r);
        return nullptr;
      }
      DXGI_OUTDUPL_DESC desc{};
      entry->duplication->GetDesc(&desc);
      // Update copies rows straight across without turning them, so a rotated monitor is refused.
      if (desc.Rotation != DXGI_MODE_ROTATION_IDENTITY &&
          desc.Rotation != DXGI_MODE_ROTATION_UNSPECIFIED) {
        why = "a monitor is rotated";
        return nullptr;
      }
      const RECT& at = outputDesc.DesktopCoordinates;
      entry->desktop = Rect{at.left, at.top, at.right - at.left, at.bottom - at.top};
      // One desktop unit has to be one pixel of the texture, since the same rectangles and offsets
      // index both the desktop and the picture.
      if (entry->desktop.width != static_cast<int>(desc.ModeDesc.Width) ||
          entry->desktop.height != static_cast<int>(desc.ModeDesc.Height)) {
        why = "a monitor's picture is not the size of its place on the desktop";
        return nullptr;
      }
      D3D11_TEXTURE2D_DESC staging{};
      staging.Width = desc.ModeDesc.Width;
      staging.Height = desc.ModeDesc.Height;
      staging.MipLevels = 1;
      staging.ArraySize = 1;
      staging.Format = DXGI_FORMAT_B8G8R8A8_UNORM;  // what DuplicateOutput always gives
      staging.SampleDesc.Count = 1;
      staging.Usage = D3D11_USAGE_STAGING;
      staging.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
      // The staging texture has the size and format of the frames, which CopyResource requires.
      r = device->CreateTexture2D(&staging, nullptr, entry->staging.Out());
      if (FAILED(r)) {
        why = Why("no texture to read a monitor's picture back into", r);
        return nullptr;
      }
      // The local pointers stay in use for the adapter's next output, so they are not moved away.
      entry->device = device.Share();
      entry->context = context.Share();
      entry->stride = entry->desktop.width * 4;
      // Zeros make the monitor black until its first frame arrives. The rows are packed, 7680
      // bytes for a width of 1920, whatever pitch the graphics driver uses.
      entry->pixels.assign(static_cast<size_t>(entry->stride) * entry->desktop.height, 0);
      duplication->outputs.push_back(std::move(entry));
    }
  }
  if (duplication->outputs.empty()) {
    why = "no monitor is attached to the desktop";
    return nullptr;
  }
  return duplication;
}

// Handles the monitors one after another, each through the same steps: acquire, pointer, changed
// rectangles, copy, read back. On failure the monitors before the broken one have already been
// brought up to date.
bool DesktopDuplication::Update(std::string& why) {
  for (size_t index = 0; index < outputs.size(); ++index) {
    Output* output = outputs[index].get();
    DXGI_OUTDUPL_FRAME_INFO info{};
    ComPtr<IDXGIResource> resource;
    // The first frame of a new duplication may take a moment; later ones
    // are taken only when there is one.
    HRESULT r = output->duplication->AcquireNextFrame(output->haveFrame ? 0 : 100, &info,
                                                      resource.Out());
    // No new frame is the normal case on a still desktop; nothing was acquired, so there is
    // nothing to release.
    if (r == DXGI_ERROR_WAIT_TIMEOUT) continue;
    if (FAILED(r)) {
      why = Why(r == DXGI_ERROR_ACCESS_LOST ? "the desktop changed (the secure desktop, a new "
                                              "mode, a full-screen program)"
                                            : "a monitor's frame cannot be had",
                r);
      return false;
    }
    FrameHold hold(output->duplication.Get());

    // A time of zero means that the pointer neither moved nor changed its visibility in this
    // frame.
    if (info.LastMouseUpdateTime.QuadPart != 0) {
      // Each monitor reports the pointer: one that hides it counts only
      // where the pointer was last, and of two that show it the newer
      // report wins.
      const bool visible = info.PointerPosition.Visible != FALSE;
      // When the pointer moves from monitor 0 to monitor 1, monitor 1's visible report is taken
      // first or last, and monitor 0's hidden one is ignored once monitor 1 holds the pointer.
      const bool elsewhere = pointerOutput != index;
      const bool stale = visible && pointerVisible && elsewhere &&
                         pointerTime > info.LastMouseUpdateTime.QuadPart;
      if (!(!visible && elsewhere) && !stale) {
        pointerVisible = visible;
        pointerOutput = index;
        pointerTime = info.LastMouseUpdateTime.QuadPart;
        // The position of the shape's corner, relative to the monitor.
        pointerX = output->desktop.left + info.PointerPosition.Position.x;
        pointerY = output->desktop.top + info.PointerPosition.Position.y;
      }
    }
    // The size is zero when the shape did not change, and then the previous shape stays in use.
    if (info.PointerShapeBufferSize > 0) {
      output->shape.resize(info.PointerShapeBufferSize);
      UINT used = 0;
      DXGI_OUTDUPL_POINTER_SHAPE_INFO shape{};
      if (SUCCEEDED(output->duplication->GetFramePointerShape(
              info.PointerShapeBufferSize, output->shape.data(), &used, &shape))) {
        const PointerShapeKind kind =
            shape.Type == DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MONOCHROME ? PointerShapeKind::Monochrome
            : shape.Type == DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR    ? PointerShapeKind::Color
                                                                     : PointerShapeKind::MaskedColor;
        // A monochrome shape's height counts both masks: 64 rows describe a pointer 32 high.
        const int height = static_cast<int>(kind == PointerShapeKind::Monochrome
                                                ? shape.Height / 2
                                                : shape.Height);
        CursorPicture picture =
            PointerShapePicture(kind, static_cast<int>(shape.Width), height,
                                static_cast<int>(shape.Pitch), output->shape.data(), used);
        // A shape that could not be decoded comes back empty and still replaces the old one, so
        // Pointer then reports nothing.
        pointerShape = CursorImage();
        pointerShape.width = picture.width;
        pointerShape.height = picture.height;
        pointerShape.argb = std::move(picture.argb);
        pointerShape.inverts = std::move(picture.inverts);
      }
    }
    // A first frame goes on even without a new present, because the monitor has no picture yet.
    if (info.LastPresentTime.QuadPart == 0 && output->haveFrame) continue;  // the pointer alone

    ComPtr<ID3D11Texture2D> texture;
    r = resource->QueryInterface(__uuidof(ID3D11Texture2D), texture.OutVoid());
    if (FAILED(r)) {
      why = Why("a monitor's frame is no texture", r);
      return false;
    }
    // What changed: the moved and dirty rectangles (their destinations hold
    // the new picture); the whole monitor for the first frame, or when the
    // frame does not say.
    std::vector<RECT> changed;
    bool whole = !output->haveFrame;
    if (!whole && info.TotalMetadataBufferSize > 0) {
      output->metadata.resize(info.TotalMetadataBufferSize);
      UINT movedBytes = 0, dirtyBytes = 0;
      auto* moves = reinterpret_cast<DXGI_OUTDUPL_MOVE_RECT*>(output->metadata.data());
      if (FAILED(output->duplication->GetFrameMoveRects(info.TotalMetadataBufferSize, moves,
                                                        &movedBytes))) {
        whole = true;
      } else {
        // Only destinations matter: the frame's texture already holds the finished picture, so
        // moves need not be replayed from their sources. The sizes returned are in bytes, hence
        // the division.
        for (UINT i = 0; i < movedBytes / sizeof(DXGI_OUTDUPL_MOVE_RECT); ++i)
          changed.push_back(moves[i].DestinationRect);
        // The dirty rectangles go behind the moves in the same buffer, so the space offered for
        // them is what the moves left.
        auto* dirty = reinterpret_cast<RECT*>(output->metadata.data() + movedBytes);
        if (FAILED(output->duplication->GetFrameDirtyRects(info.TotalMetadataBufferSize - movedBytes,
                                                           dirty, &dirtyBytes)))
          whole = true;
        else
          changed.insert(changed.end(), dirty, dirty + dirtyBytes / sizeof(RECT));
      }
    }
    if (whole) {
      // Replaces whatever rectangles were gathered before a query failed.
      changed.assign(1, RECT{0, 0, output->desktop.width, output->desktop.height});
      output->context->CopyResource(output->staging.Get(), texture.Get());
    } else {
      // The loop works by reference because the read-back below uses the clipped rectangles again.
      // A rectangle from -10 to 50 becomes 0 to 50; a box reaching outside the texture must not be
      // handed to the copy.
      for (RECT& rect : changed) {
        rect.left = std::max<LONG>(0, rect.left);
        rect.top = std::max<LONG>(0, rect.top);
        rect.right = std::min<LONG>(output->desktop.width, rect.right);
        rect.bottom = std::min<LONG>(output->desktop.height, rect.bottom);
        if (rect.right <= rect.left || rect.bottom <= rect.top) continue;
        const D3D11_BOX box{static_cast<UINT>(rect.left), static_cast<UINT>(rect.top), 0,
                            static_cast<UINT>(rect.right), static_cast<UINT>(rect.bottom), 1};
        output->context->CopySubresourceRegion(output->staging.Get(), 0, box.left, box.top, 0,
                                               texture.Get(), 0, &box);
      }
    }
    if (changed.empty()) continue;
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Map without flags waits until the graphics card has finished the copies queued above, so the
    // memory read here is the new picture.
    r = output->context->Map(output->staging.Get(), 0, D3D11_MAP_READ, 0, &mapped);
    if (FAILED(r)) {
      why = Why("a monitor's picture cannot be read back", r);
      return false;
    }
    const auto* source = static_cast<const uint8_t*>(mapped.pData);
    for (const RECT& rect : changed) {
      if (rect.right <= rect.left || rect.bottom <= rect.top) continue;
      const size_t bytes = static_cast<size_t>(rect.right - rect.left) * 4;
      // Rows are copied singly because the mapped RowPitch may be larger than the packed stride of
      // `pixels`.
      for (LONG y = rect.top; y < rect.bottom; ++y)
        std::memcpy(output->pixels.data() + static_cast<size_t>(y) * output->stride +
                        static_cast<size_t>(rect.left) * 4,
                    source + static_cast<size_t>(y) * mapped.RowPitch +
                        static_cast<size_t>(rect.left) * 4,
                    bytes);
    }
    // The texture has to be unmapped before the next frame can be copied into it.
    output->context->Unmap(output->staging.Get(), 0);
    output->haveFrame = true;
  }
  return true;
}

// The pictures borrow the monitors' buffers: they are valid while this object lives, and the next
// Update writes into the same memory.
std::vector<OutputPicture> DesktopDuplication::Pictures() const {
  std::vector<OutputPicture> pictures;
  for (const std::unique_ptr<Output>& output : outputs)
    pictures.push_back(OutputPicture{output->desktop, output->pixels.data(), output->stride});
  return pictures;
}

size_t DesktopDuplication::OutputCount() const { return outputs.size(); }

// Returns a copy with the latest position filled in, because shape and position arrive
// independently: a moving pointer usually brings no new shape.
std::optional<CursorImage> DesktopDuplication::Pointer() const {
  if (!pointerVisible || pointerShape.argb.empty()) return std::nullopt;
  CursorImage pointer = pointerShape;
  pointer.x = pointerX;
  pointer.y = pointerY;
  return pointer;
}

}  // namespace win32
}  // namespace platform
