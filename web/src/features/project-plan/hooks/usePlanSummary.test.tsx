import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { emitProjectPlanChanged } from "../api/planQuery";
import { emitTasksChanged } from "@/features/tasks";
import type { PlanDetails } from "../api/planDetails";
import { usePlanSummary } from "./usePlanSummary";

const auth = vi.hoisted(() => ({ user: { id: "u1" }, currentAccount: { id: "a1" } }));
vi.mock("@/features/auth", () => ({ useAuth: () => auth }));
const loads = vi.hoisted(() => ({ calls: [] as Array<(details: PlanDetails | Error) => void> }));
vi.mock("../api/planDetails", () => ({
  loadPlanTaskDetails: () =>
    new Promise<PlanDetails>((resolve, reject) =>
      loads.calls.push((answer) => (answer instanceof Error ? reject(answer) : resolve(answer))),
    ),
}));

const details = (version: number): PlanDetails => ({
  plan: {
    id: "plan",
    project_id: "p1",
    version,
    status: "active",
    worker_error: null,
    document: { phases: [], deadline: null },
  },
  phases: [],
  links: [],
  taskDetails: new Map(),
});

afterEach(() => {
  loads.calls = [];
});

describe("usePlanSummary", () => {
  it("runs one load at a time and serves every change asked meanwhile with one more load", async () => {
    const { result } = renderHook(() => usePlanSummary("p1", true));
    expect(result.current.loading).toBe(true);
    expect(loads.calls).toHaveLength(1);
    act(() => {
      emitProjectPlanChanged("p1");
      emitTasksChanged("p1");
      emitTasksChanged("another project");
    });
    expect(loads.calls).toHaveLength(1);
    await act(async () => loads.calls[0](details(1)));
    await waitFor(() => expect(loads.calls).toHaveLength(2));
    expect(result.current).toMatchObject({ loading: false, plan: { version: 1 } });
    // A failure keeps what was shown, with the plan's own fallback text.
    await act(async () => loads.calls[1](new Error("")));
    await waitFor(() => expect(result.current.error).toBe("Operazione sul piano non completata."));
    expect(result.current.plan?.version).toBe(1);
    expect(loads.calls).toHaveLength(2);
  });

  it("loads nothing while disabled", () => {
    const { result } = renderHook(() => usePlanSummary("p1", false));
    expect(loads.calls).toHaveLength(0);
    expect(result.current).toMatchObject({ loading: false, plan: null, error: null });
  });
});
