import * as THREE from "three";
import { describe, expect, it } from "vitest";
import { createExteriorHost, exteriorSteps } from "./exteriorBuilder";

const layoutA = [{ id: "a", x: 0, y: 0, w: 600, h: 500 }];
const layoutB = [{ id: "b", x: 0, y: 0, w: 400, h: 400 }];

describe("building the exterior", () => {
  it("builds step by step within the frame budget and keeps the last two layouts", () => {
    let clock = 0;
    const parent = new THREE.Group();
    const host = createExteriorHost(parent, () => (clock += 5));
    expect(host.update(layoutA, false)).toBe(true);
    expect(host.update(layoutA, false)).toBe(false);
    let frames = 0;
    while (host.pending) {
      host.advance();
      frames += 1;
    }
    expect(frames).toBeGreaterThan(1);
    host.update(layoutB, false);
    expect(host.update(layoutA, false)).toBe(true);
    expect(host.pending).toBe(false);
    host.update([{ id: "c", x: 0, y: 0, w: 300, h: 300 }], false);
    expect(host.cached()).toHaveLength(2);
    expect(parent.children).toHaveLength(1);
  });

  it("leaves vegetation out on software renderers, and builds nothing without rooms", () => {
    expect(exteriorSteps(layoutA, true).length).toBeLessThan(exteriorSteps(layoutA, false).length);
    expect(exteriorSteps([], false)).toEqual([]);
  });
});
