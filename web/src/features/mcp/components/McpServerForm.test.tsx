import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { McpInstall } from "../model/mcpSettings";
import { McpServerForm } from "./McpServerForm";

describe("MCP install form", () => {
  it("fills a ready-made server, sends its rows and empties itself once installed", async () => {
    const onInstall = vi.fn(async (_input: McpInstall) => undefined);
    render(<McpServerForm projectId="p1" onInstall={onInstall} />);
    fireEvent.click(screen.getByRole("button", { name: "Brave Search" }));
    expect(screen.getByLabelText("Comando")).toHaveProperty(
      "value",
      "npx -y @modelcontextprotocol/server-brave-search",
    );
    fireEvent.change(screen.getByLabelText("Valore della credenziale"), { target: { value: "k-1" } });
    fireEvent.click(screen.getByRole("button", { name: "Installa" }));
    await waitFor(() => expect(onInstall).toHaveBeenCalled());
    expect(onInstall.mock.calls[0][0]).toEqual({
      projectId: "p1",
      name: "Brave Search",
      description: "Ricerca sul web.",
      transport: "stdio",
      commandLine: "npx -y @modelcontextprotocol/server-brave-search",
      url: "",
      credentials: [{ key: "BRAVE_API_KEY", secret: "k-1" }],
    });
    await waitFor(() => expect(screen.getByLabelText("Nome")).toHaveProperty("value", ""));
  });

  it("asks for the sign-in instead of credentials for a server that signs in through the browser", () => {
    render(<McpServerForm projectId={null} onInstall={async () => undefined} />);
    fireEvent.click(screen.getByRole("button", { name: "GitHub" }));
    expect(screen.getByText("Dopo l'installazione usa Accedi: si apre un link nel browser.")).toBeTruthy();
    expect(screen.queryByText("Credenziali, salvate su questo computer")).toBeNull();
  });
});
