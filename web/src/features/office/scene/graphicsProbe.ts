// The graphics device's name, read before the floor's own context is made:
// that context's antialiasing and power preference are fixed when it is
// created, and both depend on whether the device is a software renderer.

/** The renderer name a WebGL 2 context reports (unmasked where the browser allows). */
export function rendererName(context: WebGL2RenderingContext): string {
  const info = context.getExtension("WEBGL_debug_renderer_info");
  return String(info ? context.getParameter(info.UNMASKED_RENDERER_WEBGL) : context.getParameter(context.RENDERER));
}

/** The device's renderer name from a throw-away context, released at once; null without WebGL 2. */
export function probeRendererName(createCanvas = () => document.createElement("canvas")): string | null {
  const probe = createCanvas().getContext("webgl2");
  if (!probe) return null;
  const name = rendererName(probe);
  probe.getExtension("WEBGL_lose_context")?.loseContext();
  return name;
}
