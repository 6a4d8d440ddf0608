import { useEffect } from "react";
import { computeBubblePlacement, stackHeight, type Box } from "./model/placement";

const TOASTER_SELECTOR = "[data-sonner-toaster].mascot-notifications";

function findAnchor(): Element | null {
  return (
    document.querySelector('[data-mascot-notification-anchor="panel"]') ??
    document.querySelector("[data-mascot-notification-anchor]")
  );
}

// The mascot's head, when its canvas says where it is, else the anchor's top centre.
function anchorPointX(anchor: Element, box: DOMRect): number {
  const canvas = anchor instanceof HTMLCanvasElement ? anchor : anchor.querySelector("canvas");
  const headX = Number(canvas?.getAttribute("data-mascot-head-x"));
  if (canvas && canvas.hasAttribute("data-mascot-head-x") && Number.isFinite(headX)) {
    const canvasBox = canvas.getBoundingClientRect();
    return canvasBox.left + canvasBox.width * headX;
  }
  return box.left + box.width / 2;
}

function anchorBox(anchor: Element, box: DOMRect): Box {
  const canvas = anchor instanceof HTMLCanvasElement ? anchor : anchor.querySelector("canvas");
  const headY = Number(canvas?.getAttribute("data-mascot-head-y"));
  if (canvas && canvas.hasAttribute("data-mascot-head-y") && Number.isFinite(headY)) {
    const canvasBox = canvas.getBoundingClientRect();
    const top = canvasBox.top + canvasBox.height * headY;
    return { left: box.left, right: box.right, top, bottom: Math.max(top, box.bottom) };
  }
  return { left: box.left, right: box.right, top: box.top, bottom: box.bottom };
}

function clearAnchoring(toaster: HTMLElement): void {
  toaster.removeAttribute("data-mascot-anchored");
  toaster.removeAttribute("data-mascot-side");
}

function placeToaster(toaster: HTMLElement): void {
  const anchor = findAnchor();
  if (!anchor) return clearAnchoring(toaster);
  const toastBoxes = [...toaster.querySelectorAll("[data-sonner-toast]")]
    .filter((item) => item.getAttribute("data-removed") !== "true")
    .map((item) => item.getBoundingClientRect());
  const box = anchor.getBoundingClientRect();
  const placement = computeBubblePlacement({
    stackHeight: stackHeight(toastBoxes.map((item) => item.height)),
    widestToast: Math.max(0, ...toastBoxes.map((item) => item.width)),
    viewport: { width: window.innerWidth, height: window.innerHeight },
    anchor: anchorBox(anchor, box),
    pointX: anchorPointX(anchor, box),
  });
  toaster.setAttribute("data-mascot-anchored", "true");
  toaster.setAttribute("data-mascot-side", placement.side);
  toaster.style.setProperty("--mascot-bubble-left", `${placement.left}px`);
  toaster.style.setProperty("--mascot-bubble-top", placement.top === null ? "auto" : `${placement.top}px`);
  toaster.style.setProperty("--mascot-bubble-bottom", placement.bottom === null ? "auto" : `${placement.bottom}px`);
  toaster.style.setProperty("--mascot-bubble-tail", `${placement.tail}px`);
}

/** Keeps the visible toast next to the mascot, recomputed every animation frame. */
export function useMascotAnchoring(active: boolean): void {
  useEffect(() => {
    if (!active) return;
    let frame = 0;
    const tick = () => {
      const toaster = document.querySelector<HTMLElement>(TOASTER_SELECTOR);
      if (toaster) placeToaster(toaster);
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => {
      cancelAnimationFrame(frame);
      const toaster = document.querySelector<HTMLElement>(TOASTER_SELECTOR);
      if (toaster) clearAnchoring(toaster);
    };
  }, [active]);
}
