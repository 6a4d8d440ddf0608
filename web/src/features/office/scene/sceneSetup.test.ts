import * as THREE from "three";
import { describe, expect, it } from "vitest";
import { cameraPose, fieldOfView, perspectiveOf, projectPoint, unprojectPoint } from "../model/projection";
import { isLowEndDevice, renderSettings } from "./officeScene";

describe("renderer settings", () => {
  it.each([
    [
      "a software renderer",
      "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)",
      8,
      16,
      true,
    ],
    ["llvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", 8, 16, true],
    ["a small machine", "Mesa Intel(R) UHD Graphics 620", 4, 4, true],
    ["a capable machine", "Mesa Intel(R) UHD Graphics 620", 8, 16, false],
  ])("treats %s as low end: %s", (_name, renderer, cores, memory, lowEnd) => {
    expect(isLowEndDevice(renderer, cores, memory, false)).toBe(lowEnd);
  });

  it("believes the desktop shell that a masked renderer draws in software", () => {
    expect(isLowEndDevice("Apple GPU", 8, 16, true)).toBe(true);
    expect(isLowEndDevice("Apple GPU", 8, 16, false)).toBe(false);
  });

  it("draws low-end devices without antialias, with a smaller shadow map and one pixel per pixel", () => {
    expect(renderSettings(true, 2, 1280, 800)).toEqual({
      antialias: false,
      powerPreference: "low-power",
      shadowMapSize: 1024,
      pixelRatio: 1,
    });
    expect(renderSettings(false, 2, 800, 600).pixelRatio).toBe(2);
    expect(renderSettings(false, 2, 1280, 800).pixelRatio).toBeCloseTo(1.423, 3);
    // Never more pixels than one 1920 × 1080 frame.
    expect(renderSettings(false, 2, 3840, 2160).pixelRatio).toBe(0.5);
  });
});

describe("projection", () => {
  const perspective = perspectiveOf({ x: 0, y: 0, w: 1800, h: 900 });

  it.each([0, 0.7, -2.1])("puts plan points where the camera draws them (turned by %f)", (angle) => {
    const width = 1200;
    const height = 800;
    const scale = 0.4;
    const pose = cameraPose(angle, perspective);
    const camera = new THREE.PerspectiveCamera(
      fieldOfView(height, perspective, scale),
      width / height,
      pose.near,
      pose.far,
    );
    camera.position.set(...pose.position);
    camera.lookAt(...pose.target);
    camera.updateMatrixWorld();
    for (const [x, y, z] of [
      [0, 0, 0],
      [900, -450, 0],
      [-300, 400, 96],
    ]) {
      const ndc = new THREE.Vector3(x, z, y).project(camera);
      const drawn = { x: ((ndc.x + 1) / 2) * width, y: ((1 - ndc.y) / 2) * height };
      const origin = projectPoint(perspective.x, perspective.y, perspective.z, angle, perspective);
      const point = projectPoint(x, y, z, angle, perspective);
      expect(drawn.x).toBeCloseTo(width / 2 + (point.x - origin.x) * scale, 3);
      expect(drawn.y).toBeCloseTo(height / 2 + (point.y - origin.y) * scale, 3);
      const back = unprojectPoint(point.x, point.y, z, angle, perspective);
      expect(back.x).toBeCloseTo(x, 6);
      expect(back.y).toBeCloseTo(y, 6);
    }
  });
});
