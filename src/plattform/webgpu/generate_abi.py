#!/usr/bin/env python3
"""Writes webgpu_abi.h: our declarations of the part of the WebGPU C API that Quorvalen
calls, taken from the ABI description of the installed library build.

The library ships no header, and headers of other builds differ in enum values and struct
layouts, so the declarations come from the facts file. The script also computes every
struct's size by the x86-64 C layout rules and writes it as a static_assert, so a
mistake in the file or here stops the build instead of corrupting calls.

usage: generate_abi.py webgpu-abi.json > webgpu_abi.h
Add a function to USED_FUNCTIONS and run it again when the program needs more of the API.
"""
import json
import re
import sys

USED_FUNCTIONS = """
wgpuCreateInstance wgpuInstanceRelease wgpuInstanceRequestAdapter wgpuInstanceWaitAny
wgpuAdapterGetInfo wgpuAdapterInfoFreeMembers wgpuAdapterGetLimits wgpuAdapterGetFeatures
wgpuSupportedFeaturesFreeMembers wgpuAdapterRequestDevice wgpuAdapterRelease
wgpuDeviceCreateBuffer wgpuDeviceCreateShaderModule wgpuDeviceCreateComputePipeline
wgpuDeviceCreateRenderPipeline wgpuDeviceCreateBindGroup wgpuDeviceCreateCommandEncoder
wgpuDeviceCreateTexture wgpuDeviceGetQueue wgpuDeviceDestroy wgpuDeviceRelease
wgpuDevicePushErrorScope wgpuDevicePopErrorScope wgpuDeviceInjectError
wgpuDeviceForceLoss
wgpuComputePipelineGetBindGroupLayout wgpuComputePipelineRelease
wgpuRenderPipelineGetBindGroupLayout wgpuRenderPipelineRelease
wgpuBindGroupLayoutRelease wgpuBindGroupRelease wgpuShaderModuleRelease
wgpuCommandEncoderBeginComputePass wgpuCommandEncoderBeginRenderPass
wgpuCommandEncoderCopyBufferToBuffer wgpuCommandEncoderCopyTextureToBuffer
wgpuCommandEncoderFinish wgpuCommandEncoderRelease wgpuCommandBufferRelease
wgpuComputePassEncoderSetPipeline wgpuComputePassEncoderSetBindGroup
wgpuComputePassEncoderDispatchWorkgroups wgpuComputePassEncoderEnd wgpuComputePassEncoderRelease
wgpuRenderPassEncoderSetPipeline wgpuRenderPassEncoderSetBindGroup wgpuRenderPassEncoderDraw
wgpuRenderPassEncoderEnd wgpuRenderPassEncoderRelease
wgpuQueueSubmit wgpuQueueOnSubmittedWorkDone wgpuQueueRelease
wgpuBufferMapAsync wgpuBufferGetMappedRange wgpuBufferGetConstMappedRange wgpuBufferUnmap
wgpuBufferRelease
wgpuTextureCreateView wgpuTextureRelease wgpuTextureViewRelease
""".split()

PRIMITIVES = {  # C type -> (size, alignment)
    "char": (1, 1), "uint8_t": (1, 1), "uint16_t": (2, 2), "int": (4, 4), "int32_t": (4, 4),
    "uint32_t": (4, 4), "float": (4, 4), "double": (8, 8), "uint64_t": (8, 8), "size_t": (8, 8),
    "void": (1, 1),
}


def base_name(ctype):
    words = [w for w in re.split(r"[\s*]+", ctype) if w and w not in ("const", "struct")]
    return words[0] if words else ""


def is_pointer(ctype):
    return "*" in ctype


def split_params(params):
    params = params.strip()
    if not params or params == "void":
        return []
    out = []
    for p in params.split(","):
        p = p.strip()
        m = re.match(r"^(.*?)([A-Za-z_][A-Za-z0-9_]*)$", p)
        out.append((m.group(1).strip(), m.group(2)))
    return out


def main():
    abi = json.load(open(sys.argv[1]))
    handles = set(abi["handles"])
    flag_types = set(abi["flags"])
    enums, structs, callbacks = abi["enums"], abi["structs"], abi["callbacks"]
    # One entry of the facts file carries extraction debris before its return type.
    # The facts file gives the work-done callback without its message, but this build passes
    # one (seen at run time: userdata1 arrived in the third argument). Declared as called.
    callbacks = dict(callbacks)
    callbacks["WGPUQueueWorkDoneCallback"] = {
        "returns": "void",
        "params": "WGPUQueueWorkDoneStatus status, WGPUStringView message, void* userdata1, void* userdata2",
    }
    functions = {name: dict(sig, returns=sig["returns"].split("WGPU_EXPORT")[-1].strip())
                 for name, sig in abi["functions"].items()}

    need_enums, need_flags, need_callbacks, struct_order = set(), set(), set(), []
    visiting = set()

    def need_type(name):
        if name in enums:
            need_enums.add(name)
        elif name in flag_types:
            need_flags.add(name)
        elif name in callbacks:
            if name not in need_callbacks:
                need_callbacks.add(name)
                for ctype, _ in split_params(callbacks[name]["params"]):
                    need_type(base_name(ctype))
        elif name in structs:
            need_struct(name)

    def need_struct(name):
        if name in struct_order or name in visiting:
            return
        visiting.add(name)
        for ctype, _ in structs[name]:
            if is_pointer(ctype) and base_name(ctype) in structs:
                continue  # a pointer needs only the forward declaration
            need_type(base_name(ctype))
        for ctype, _ in structs[name]:
            if is_pointer(ctype) and base_name(ctype) in structs:
                need_struct(base_name(ctype))
        visiting.discard(name)
        if name not in struct_order:
            struct_order.append(name)

    for f in USED_FUNCTIONS:
        sig = functions[f]
        need_type(base_name(sig["returns"]))
        for ctype, _ in split_params(sig["params"]):
            need_type(base_name(ctype))
    # Structs that chain onto descriptors and their enums.
    for extra in ("WGPUShaderSourceWGSL", "WGPUFutureWaitInfo", "WGPUInstanceCapabilities"):
        need_struct(extra)

    layout = {}

    def size_align(ctype):
        if is_pointer(ctype):
            return 8, 8
        b = base_name(ctype)
        if b in PRIMITIVES:
            return PRIMITIVES[b]
        if b in handles or b in callbacks or b == "WGPUProc":
            return 8, 8
        if b in enums:
            return 4, 4
        if b in flag_types or b == "WGPUFlags":
            return 8, 8
        if b == "WGPUBool":
            return 4, 4
        return layout[b]

    def compute(name):
        offset, align = 0, 1
        for ctype, _ in structs[name]:
            s, a = size_align(ctype)
            offset = (offset + a - 1) // a * a + s
            align = max(align, a)
        layout[name] = ((offset + align - 1) // align * align, align)

    # Sizes need members first; struct_order already lists by-value members first.
    for name in struct_order:
        compute(name)

    w = sys.stdout.write
    w("// Generated by generate_abi.py from the ABI description of the installed WebGPU\n")
    w("// library build. Do not edit; add functions to the script and run it again.\n")
    w("#pragma once\n\n#include <cstddef>\n#include <cstdint>\n\n")
    w("typedef uint64_t WGPUFlags;\ntypedef uint32_t WGPUBool;\ntypedef void (*WGPUProc)(void);\n\n")
    consts = {"UINT32_MAX": "UINT32_MAX", "UINT64_MAX": "UINT64_MAX", "SIZE_MAX": "SIZE_MAX"}
    for cname, value in abi["constants"].items():
        if value in consts:
            ctype = {"UINT32_MAX": "uint32_t", "UINT64_MAX": "uint64_t", "SIZE_MAX": "size_t"}[value]
            w(f"inline constexpr {ctype} {cname} = {value};\n")
    w("\n")
    for h in sorted(handles):
        w(f"typedef struct {h}Impl* {h};\n")
    w("\n")
    for name in sorted(need_flags):
        w(f"typedef WGPUFlags {name};\n")
        for k, v in abi["flags"][name].items():
            w(f"inline constexpr {name} {k} = {v:#x};\n")
    w("\n")
    for name in sorted(need_enums):
        w(f"enum {name} : uint32_t {{\n")
        for k, v in enums[name].items():
            w(f"  {k} = {v:#x},\n")
        w("};\n")
    w("\n")
    for name in struct_order:
        w(f"struct {name};\n")
    for name in sorted(need_callbacks):
        cb = callbacks[name]
        w(f"typedef {cb['returns']} (*{name})({cb['params']});\n")
    w("\n")
    for name in struct_order:
        w(f"struct {name} {{\n")
        for ctype, member in structs[name]:
            w(f"  {ctype} {member};\n")
        w("};\n")
        size, align = layout[name]
        w(f"static_assert(sizeof({name}) == {size} && alignof({name}) == {align});\n")
    w("\n")
    for f in USED_FUNCTIONS:
        sig = functions[f]
        w(f"typedef {sig['returns']} (*PFN_{f})({sig['params']});\n")
    w("\n// The entry points Quorvalen uses, looked up by name when the library is loaded.\n")
    w("#define QV_WEBGPU_FUNCTIONS(X) \\\n")
    w(" \\\n".join(f"  X({f})" for f in USED_FUNCTIONS))
    w("\n")


if __name__ == "__main__":
    main()
