// "terminal-data" payloads as the desktop application sends them: the bytes
// the shell wrote, in base64.
export function terminalOutput(id: string, output: string | Uint8Array) {
  const bytes = typeof output === "string" ? new TextEncoder().encode(output) : output;
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return { id, bytes: btoa(binary) };
}
