import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { z } from "zod";
import { useSchemaForm } from "./schemaForm";

const schema = () => z.object({ email: z.string().trim().email("bad email") });

function Form({ onValid }: { onValid: (values: { email: string }) => Promise<void> }) {
  const { field, submitting, handleSubmit } = useSchemaForm(schema, { email: "" });
  const { error, ...input } = field("email");
  return (
    <form noValidate onSubmit={(event) => void handleSubmit(onValid)(event)}>
      <input aria-label="email" {...input} />
      <span role="status">{error ?? ""}</span>
      <button type="submit" disabled={submitting}>
        send
      </button>
    </form>
  );
}

describe("useSchemaForm", () => {
  it("shows messages only once submitted, hands over the parsed values and is ready again after a failure", async () => {
    let fail: (reason: unknown) => void = () => undefined;
    const onValid = vi.fn((_values: { email: string }) => new Promise<void>((_, reject) => (fail = reject)));
    render(<Form onValid={(values) => onValid(values).catch(() => undefined)} />);
    const input = screen.getByLabelText("email");
    const button = screen.getByRole("button");

    fireEvent.change(input, { target: { value: "nobody" } });
    expect(screen.getByRole("status").textContent).toBe("");
    await act(async () => fireEvent.click(button));
    expect(screen.getByRole("status").textContent).toBe("bad email");
    expect(onValid).not.toHaveBeenCalled();

    fireEvent.change(input, { target: { value: " a@b.it " } });
    await act(async () => fireEvent.click(button));
    expect(onValid).toHaveBeenCalledWith({ email: "a@b.it" });
    expect(screen.getByRole("status").textContent).toBe("");
    expect((button as HTMLButtonElement).disabled).toBe(true);
    await act(async () => fail(new Error("refused")));
    expect((button as HTMLButtonElement).disabled).toBe(false);
  });
});
