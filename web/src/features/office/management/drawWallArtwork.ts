// The wall decorations, drawn on a 768 × 256 canvas: the same picture goes on
// the 3D walls, on room cards and in the picker's previews. Every drawing is
// deterministic (a seeded generator), so a decoration looks the same everywhere.
import type { WallDecoration } from "./appearance";

export const WALL_ARTWORK_WIDTH = 768;
export const WALL_ARTWORK_HEIGHT = 256;

const MUTED = ["#8aa39b", "#c9a27e", "#9b8fb8", "#d08c7a"];
const MOTIF_COLOURS: Record<string, [string, string, string]> = {
  arcade: ["#6f5bd3", "#e0568a", "#2fa3a0"],
  gamepad: ["#4f6bd8", "#e2a23b", "#5aa469"],
  kitchen: ["#c0573e", "#6d8f4e", "#d8a23a"],
  mediterranean: ["#e3c238", "#6b8f3c", "#3f7fb5"],
  coffee: ["#7a5037", "#c99a6b", "#3e2a20"],
  cocktail: ["#d4477a", "#f0a73a", "#3aa6a0"],
};

function seeded(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

type Ctx = CanvasRenderingContext2D;

// Motif line drawings in a 40 × 40 box centred on the origin.
const MOTIFS: Record<string, (c: Ctx) => void> = {
  arcade: (c) => {
    c.strokeRect(-14, -18, 28, 36);
    c.strokeRect(-9, -13, 18, 12);
    c.beginPath();
    c.arc(-5, 8, 3, 0, Math.PI * 2);
    c.moveTo(4, 6);
    c.lineTo(9, 6);
    c.stroke();
  },
  gamepad: (c) => {
    c.beginPath();
    c.roundRect(-18, -9, 36, 18, 9);
    c.moveTo(-11, 0);
    c.lineTo(-5, 0);
    c.moveTo(-8, -3);
    c.lineTo(-8, 3);
    c.stroke();
    c.beginPath();
    c.arc(8, 0, 2.5, 0, Math.PI * 2);
    c.stroke();
  },
  kitchen: (c) => {
    c.beginPath();
    c.arc(0, 4, 12, 0, Math.PI);
    c.moveTo(-14, 4);
    c.lineTo(14, 4);
    c.moveTo(12, 4);
    c.lineTo(20, -4);
    c.stroke();
  },
  mediterranean: (c) => {
    c.beginPath();
    c.ellipse(0, 0, 13, 9, 0.4, 0, Math.PI * 2);
    c.moveTo(8, -8);
    c.quadraticCurveTo(16, -16, 20, -12);
    c.stroke();
  },
  coffee: (c) => {
    c.beginPath();
    c.moveTo(-12, -6);
    c.lineTo(-9, 14);
    c.lineTo(9, 14);
    c.lineTo(12, -6);
    c.closePath();
    c.moveTo(12, 0);
    c.arc(14, 3, 4, -Math.PI / 2, Math.PI / 2);
    c.moveTo(-3, -10);
    c.quadraticCurveTo(0, -16, -2, -20);
    c.stroke();
  },
  cocktail: (c) => {
    c.beginPath();
    c.moveTo(-14, -14);
    c.lineTo(14, -14);
    c.lineTo(0, 2);
    c.closePath();
    c.moveTo(0, 2);
    c.lineTo(0, 16);
    c.moveTo(-7, 16);
    c.lineTo(7, 16);
    c.stroke();
  },
};

function drawMotifs(c: Ctx, id: string): void {
  const colours = MOTIF_COLOURS[id];
  c.globalAlpha = 0.38;
  c.lineWidth = 3;
  c.lineCap = "round";
  c.lineJoin = "round";
  for (let i = 0; i < 12; i += 1) {
    const row = Math.floor(i / 6);
    const column = i % 6;
    c.save();
    c.translate(64 + column * 128 + row * 32, 72 + row * 112);
    c.rotate(Math.sin(i * 7) * 0.12);
    c.strokeStyle = colours[i % 3];
    MOTIFS[id](c);
    c.restore();
  }
}

function drawPatternField(c: Ctx, id: string, random: () => number): void {
  c.globalAlpha = 0.3;
  const colour = (i: number) => MUTED[i % MUTED.length];
  if (id === "skyline") {
    for (let i = 0; i < 24; i += 1) {
      const w = 22 + random() * 14;
      const h = 60 + random() * 150;
      const x = i * 32;
      c.fillStyle = colour(i);
      c.fillRect(x, WALL_ARTWORK_HEIGHT - h, w, h);
      c.fillStyle = "#fff6c8";
      for (let y = WALL_ARTWORK_HEIGHT - h + 8; y < WALL_ARTWORK_HEIGHT - 10; y += 14)
        if (random() > 0.5) c.fillRect(x + 5, y, 5, 6);
    }
    return;
  }
  if (id === "terrazzo") {
    for (let i = 0; i < 110; i += 1) {
      c.fillStyle = colour(i);
      c.beginPath();
      c.ellipse(random() * 768, random() * 256, 3 + random() * 7, 2 + random() * 5, random() * Math.PI, 0, Math.PI * 2);
      c.fill();
    }
    return;
  }
  for (let i = 0; i < 18; i += 1) {
    const x = random() * 768;
    const y = random() * 256;
    const size = 16 + random() * 30;
    c.strokeStyle = colour(i);
    c.fillStyle = colour(i);
    c.lineWidth = 3;
    c.beginPath();
    if (id === "orbits") {
      c.ellipse(x, y, size * 1.6, size * 0.6, random() * Math.PI, 0, Math.PI * 2);
      c.stroke();
      c.beginPath();
      c.arc(x, y, 4, 0, Math.PI * 2);
      c.fill();
    } else if (i % 3 === 0) {
      c.arc(x, y, size / 2, 0, Math.PI * 2);
      c.fill();
    } else if (i % 3 === 1) {
      c.rect(x, y, size, size);
      c.stroke();
    } else {
      c.moveTo(x, y - size / 2);
      c.lineTo(x + size / 2, y + size / 2);
      c.lineTo(x - size / 2, y + size / 2);
      c.closePath();
      c.fill();
    }
  }
}

function drawBands(c: Ctx, id: string, random: () => number): void {
  c.globalAlpha = 0.32;
  c.lineWidth = id === "waves" ? 19 : 10;
  c.lineCap = "round";
  const colours = id === "waves" ? ["#3f7fb5", "#5fa8c8", "#8fc7d6", "#2f6a8f", "#7fb0c9"] : MUTED.concat("#e0a5c4");
  for (let i = 0; i < 5; i += 1) {
    const y = 36 + i * 46;
    c.strokeStyle = colours[i % colours.length];
    c.beginPath();
    c.moveTo(-20, y);
    c.bezierCurveTo(200, y - 50 + random() * 30, 520, y + 50 - random() * 30, 790, y);
    c.stroke();
  }
}

function drawBotanical(c: Ctx): void {
  c.globalAlpha = 0.34;
  c.strokeStyle = "#5b8657";
  c.fillStyle = "#7ea86f";
  c.lineWidth = 3;
  for (let stem = 0; stem < 5; stem += 1) {
    const x = 80 + stem * 150;
    c.beginPath();
    c.moveTo(x, 250);
    c.quadraticCurveTo(x + 20, 140, x - 10, 30);
    c.stroke();
    for (let leaf = 0; leaf < 6; leaf += 1) {
      const y = 220 - leaf * 32;
      const side = leaf % 2 === 0 ? 1 : -1;
      c.beginPath();
      c.ellipse(x + side * 16, y, 16, 6, side * 0.5, 0, Math.PI * 2);
      c.fill();
    }
  }
}

function drawSpray(c: Ctx, random: () => number): void {
  const pastel = ["#f2b5c4", "#b5d6f2", "#c4f2b5", "#f2e2b5", "#d9c4f2"];
  for (let i = 0; i < 280; i += 1) {
    c.globalAlpha = 0.25 + random() * 0.3;
    c.fillStyle = pastel[i % pastel.length];
    c.beginPath();
    c.arc(random() * 768, random() * 256, 1.5 + random() * 6, 0, Math.PI * 2);
    c.fill();
  }
}

/** Draws a decoration on the canvas (768 × 256), cleared first; "none" leaves it transparent. */
export function drawWallArtwork(canvas: HTMLCanvasElement, decoration: WallDecoration): void {
  canvas.width = WALL_ARTWORK_WIDTH;
  canvas.height = WALL_ARTWORK_HEIGHT;
  const c = canvas.getContext("2d");
  if (!c) return;
  c.clearRect(0, 0, WALL_ARTWORK_WIDTH, WALL_ARTWORK_HEIGHT);
  c.save();
  const random = seeded([...decoration].reduce((sum, char) => sum * 31 + char.charCodeAt(0), 7));
  if (decoration in MOTIFS) drawMotifs(c, decoration);
  else if (["geometry", "terrazzo", "skyline", "orbits"].includes(decoration)) drawPatternField(c, decoration, random);
  else if (decoration === "waves" || decoration === "ribbons") drawBands(c, decoration, random);
  else if (decoration === "botanical") drawBotanical(c);
  else if (decoration === "spray") drawSpray(c, random);
  c.restore();
}
