// A room's wall screen: a 16:9 display between the framed pictures showing
// the progress of the room's projects. Its picture is painted again only when
// what it shows changes; the room around it is not rebuilt for that.
import * as THREE from "three";
import type { RoomDashboard } from "../model/roomDashboard";
import { innerFacePlace, type FreeWall } from "./roomSign";
import { spaceBesidePictures } from "./wallPictures";

export type ScreenLabels = {
  title: string;
  unassigned: string;
  loading: string;
  error: string;
  done: string;
  active: string;
  overdue: string;
};

/** What the screen shows, line by line; a notice stands in for the figures while there are none. */
export type ScreenText = {
  heading: string;
  notice: string | null;
  percent: string;
  counts: string;
  progress: number;
  active: string;
  overdue: string;
};

const MAX_WIDTH = 82;
const MIN_WIDTH = 40;
const SIDE_MARGIN = 8;
const CENTRE_Y = 56;
const CANVAS_WIDTH = 512;
const CANVAS_HEIGHT = 288;
const BEZEL = 3;

/** The screen's lines for a room's progress. One project is named; several go under the title. */
export function screenText(dashboard: RoomDashboard, labels: ScreenLabels): ScreenText {
  const notice = { loading: labels.loading, error: labels.error, unassigned: labels.unassigned, ready: null }[
    dashboard.state
  ];
  return {
    heading: dashboard.projects.length === 1 ? dashboard.projects[0].name : labels.title,
    notice,
    percent: `${dashboard.completion}%`,
    counts: `${dashboard.done} / ${dashboard.total} ${labels.done}`,
    progress: dashboard.total === 0 ? 0 : dashboard.done / dashboard.total,
    active: `${labels.active}: ${dashboard.active}`,
    overdue: `${labels.overdue}: ${dashboard.overdue}`,
  };
}

/** Where the screen goes on the pictures' wall: centred in the stretch they leave, up to 82 wide; null when too short. */
export function screenSlot(wall: FreeWall): { centre: number; width: number } | null {
  const free = spaceBesidePictures(wall);
  const width = Math.min(MAX_WIDTH, free.to - free.from - 2 * SIDE_MARGIN);
  return width < MIN_WIDTH ? null : { centre: (free.from + free.to) / 2, width };
}

/** The stretches of the pictures' wall left free on either side of the screen, for the name sign. */
export function besideScreen(wall: FreeWall, slot: { centre: number; width: number }): FreeWall[] {
  const free = spaceBesidePictures(wall);
  const half = slot.width / 2 + SIDE_MARGIN;
  return [
    { ...free, to: slot.centre - half },
    { ...free, from: slot.centre + half },
  ];
}

function paint(context: CanvasRenderingContext2D, text: ScreenText): void {
  const [w, h] = [CANVAS_WIDTH, CANVAS_HEIGHT];
  context.fillStyle = "#10252e";
  context.fillRect(0, 0, w, h);
  context.fillStyle = "#eff5ed";
  context.textBaseline = "alphabetic";
  context.textAlign = "left";
  context.font = "600 30px system-ui";
  context.fillText(text.heading, 28, 48, w - 56);
  if (text.notice) {
    context.font = "28px system-ui";
    context.fillStyle = "#b9cbc4";
    context.fillText(text.notice, 28, 160, w - 56);
    return;
  }
  context.font = "700 96px system-ui";
  context.fillText(text.percent, 28, 150, w - 56);
  context.font = "26px system-ui";
  context.fillStyle = "#b9cbc4";
  context.fillText(text.counts, 28, 190, w - 56);
  context.fillStyle = "#24434e";
  context.fillRect(28, 206, w - 56, 14);
  context.fillStyle = "#7fc8a9";
  context.fillRect(28, 206, (w - 56) * text.progress, 14);
  context.font = "24px system-ui";
  context.fillStyle = "#eff5ed";
  context.fillText(text.active, 28, 260, (w - 72) / 2);
  context.fillStyle = "#f2a58e";
  context.textAlign = "right";
  context.fillText(text.overdue, w - 28, 260, (w - 72) / 2);
}

export type WallScreen = {
  node: THREE.Group;
  /** Paints the screen unless it already shows this; whether it painted. */
  show(dashboard: RoomDashboard, labels: ScreenLabels): boolean;
};

/** The screen in its slot on the inner face of the wall; null when the page cannot paint. */
export function buildWallScreen(
  room: { x: number; y: number; w: number; h: number },
  wall: FreeWall,
  slot: { centre: number; width: number },
  wallThickness: number,
): WallScreen | null {
  const canvas = document.createElement("canvas");
  canvas.width = CANVAS_WIDTH;
  canvas.height = CANVAS_HEIGHT;
  const context = canvas.getContext("2d");
  if (!context) return null;
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  const height = (slot.width * 9) / 16;
  const bezel = new THREE.Mesh(
    new THREE.BoxGeometry(slot.width + 2 * BEZEL, height + 2 * BEZEL, 2),
    new THREE.MeshLambertMaterial({ color: "#26323a" }),
  );
  const face = new THREE.Mesh(
    new THREE.PlaneGeometry(slot.width, height),
    new THREE.MeshBasicMaterial({ map: texture }),
  );
  face.position.z = 1.1;
  const node = new THREE.Group();
  node.add(bezel, face);
  const [x, z, turn] = innerFacePlace(room, wall.side, slot.centre, wallThickness / 2 + 1);
  node.position.set(x, CENTRE_Y, z);
  node.rotation.y = turn;
  node.userData.wallScreen = true;
  let shown = "";
  return {
    node,
    show(dashboard, labels) {
      const text = screenText(dashboard, labels);
      const key = JSON.stringify(text);
      if (key === shown) return false;
      shown = key;
      paint(context, text);
      texture.needsUpdate = true;
      return true;
    },
  };
}
