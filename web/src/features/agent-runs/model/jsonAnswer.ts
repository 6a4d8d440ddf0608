// The JSON an agent gives as its structured answer, with or without a code
// fence around it; null when it is no JSON at all.
const FENCE = /^```(?:json)?\s*|\s*```$/g;

export function jsonAnswer(answer: string): unknown {
  try {
    return JSON.parse(answer.trim().replace(FENCE, ""));
  } catch {
    return null;
  }
}
