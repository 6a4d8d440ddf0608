import { describe, expect, it } from "vitest";
import type { AgentEvent } from "@/features/agents";
import { agentImageFile, createImageRecorder } from "./agentImages";

const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGNgYGAAAAAEAAH2FzhVAAAAAElFTkSuQmCC";
const made = (toolCallId: string | undefined, result: unknown = {}): AgentEvent => ({
  type: "generated_image",
  toolCallId,
  isError: false,
  result: { mimeType: "image/png", data: PNG, fileName: "x.png", prompt: "faro", ...(result as object) },
});

describe("images an agent generates in a turn", () => {
  it.each<[string, AgentEvent[], number, string | null]>([
    ["keeps one image per tool call", [made("a"), made("a"), made("b")], 2, null],
    [
      "a failed generation fails the turn with its own text, else the generic one",
      [{ type: "generated_image", toolCallId: "a", isError: true, text: "Quota esaurita." }],
      0,
      "Quota esaurita.",
    ],
    [
      "a failure without a text",
      [{ type: "generated_image", toolCallId: "a", isError: true }],
      0,
      "L’immagine AI non è disponibile.",
    ],
    ["an image without its call id", [made(undefined)], 0, "Identità dell’immagine generata mancante."],
    [
      "an image of another type",
      [made("a", { mimeType: "image/svg+xml" })],
      0,
      "L’immagine restituita dall’agente non è valida.",
    ],
    [
      "a thirteenth distinct image",
      Array.from({ length: 13 }, (_, index) => made(`c${index}`)),
      12,
      "Il turno ha prodotto troppe immagini.",
    ],
    ["other events", [{ type: "text_delta", text: "x" }], 0, null],
  ])("%s", (_, events, count, failure) => {
    const recorder = createImageRecorder();
    events.forEach(recorder.event);
    expect(recorder.images()).toHaveLength(count);
    expect(recorder.failure()).toBe(failure);
  });

  it("turns an image into its file, refusing bad data and sizes", () => {
    const file = agentImageFile({ mimeType: "image/png", data: PNG });
    expect(file.fileName).toBe("proposal.png");
    expect([...file.bytes.subarray(1, 4)].map((byte) => String.fromCharCode(byte)).join("")).toBe("PNG");
    expect(agentImageFile({ mimeType: "image/jpeg", data: PNG }).fileName).toBe("proposal.jpg");
    const invalid = "Formato o dimensione dell’immagine AI non validi.";
    expect(() => agentImageFile({ mimeType: "image/bmp", data: PNG })).toThrow(invalid);
    expect(() => agentImageFile({ mimeType: "image/png", data: "non base64!" })).toThrow(invalid);
    expect(() =>
      agentImageFile({ mimeType: "image/png", data: "A".repeat(4 * Math.ceil(10_485_760 / 3) + 4) }),
    ).toThrow(invalid);
    expect(() => agentImageFile({ mimeType: "image/png", data: "" })).toThrow("L’immagine AI deve essere entro 10 MB.");
  });
});
