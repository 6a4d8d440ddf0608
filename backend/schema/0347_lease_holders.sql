-- A work lease is renewed and closed only by the user who took it. The
-- tokens are readable by everyone who works in the project (the parked
-- executions are listed with theirs), so a token alone must not let another
-- member renew, finish or fail someone else's work. Also: MCP definitions
-- keep their account and author.

alter table public.office_task_reviews
  add column claimed_by uuid references auth.users (id) on delete set null;

-- A change that keeps or drops a lease's token is a renewal or a close; one
-- by anybody but the holder touches nothing, which the caller reads as a
-- lost lease. Handing out a new token (a claim, a take-over of a lapsed
-- lease) is open to the procedures that check eligibility themselves.
create function private.keep_lease_to_holder() returns trigger
language plpgsql
as $$
declare
  caller uuid := auth.uid();
begin
  if tg_op = 'INSERT' or (new.claim_token is not null and new.claim_token is distinct from old.claim_token) then
    new.claimed_by := caller;
  end if;
  if tg_op = 'INSERT' or caller is null then
    return new;
  end if;
  if old.execution_token is not null
     and (new.execution_token is null or new.execution_token = old.execution_token)
     and (new.execution_token, new.execution_state, new.execution_claimed_at)
         is distinct from (old.execution_token, old.execution_state, old.execution_claimed_at)
     and old.user_id is distinct from caller then
    return null;
  end if;
  if old.claim_token is not null
     and (new.claim_token is null or new.claim_token = old.claim_token)
     and (new.claim_token, new.phase, new.claimed_at) is distinct from (old.claim_token, old.phase, old.claimed_at)
     and old.claimed_by is distinct from caller then
    return null;
  end if;
  return new;
end
$$;

create trigger office_task_reviews_keep_lease_to_holder before insert or update on public.office_task_reviews
  for each row execute function private.keep_lease_to_holder();

-- Only the definition's fields are written directly, never its account or
-- author (a table-wide grant cannot be narrowed by revoking columns).
revoke update on public.mcp_servers, public.mcp_project_servers from authenticated;
grant update (project_id, name, slug, description, transport, command, args, url, enabled)
  on public.mcp_servers to authenticated;
grant update (enabled) on public.mcp_project_servers to authenticated;

revoke execute on all functions in schema private from public;
