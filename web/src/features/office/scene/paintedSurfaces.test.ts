import * as THREE from "three";
import { describe, expect, it } from "vitest";
import { WALL_HEIGHT } from "../model/projection";
import { spanWallHeight } from "./paintedSurfaces";

describe("a glass wall piece's texture height", () => {
  it.each([
    { piece: "full height", bottom: 0, height: WALL_HEIGHT, lowest: 0, highest: 1 },
    { piece: "above a door", bottom: 80, height: 16, lowest: 80 / WALL_HEIGHT, highest: 1 },
  ])("spans the wall's stretch the piece stands on ($piece)", ({ bottom, height, lowest, highest }) => {
    const geometry = new THREE.BoxGeometry(40, height, 10);
    spanWallHeight(geometry, bottom, height);
    const heights = Array.from({ length: geometry.getAttribute("uv").count }, (_, index) =>
      geometry.getAttribute("uv").getY(index),
    );
    expect(Math.min(...heights)).toBeCloseTo(lowest);
    expect(Math.max(...heights)).toBeCloseTo(highest);
  });
});
