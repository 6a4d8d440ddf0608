-- A delegation that follows a task the persona created records its run in
-- run_status, while the claims look at status. Settling that run settles the
-- action too, so a finished run is never handed out again once its lease
-- time has passed.
create or replace function private.check_autonomy_action_change() returns trigger
language plpgsql
as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if new.claimed_at is distinct from old.claimed_at then
    new.claimed_at := now();
  end if;
  if old.execution is not distinct from 'created_task' and old.status = 'running' and new.status = 'running'
     and old.run_status = 'running' and new.run_status in ('completed', 'failed') then
    new.status := new.run_status;
  end if;
  if not ((old.status = 'prepared' and new.status = 'prepared' and new.claimed_at is not distinct from old.claimed_at)
          or (old.status = 'prepared' and new.status = 'ready' and new.approved)
          or (old.status = 'prepared' and new.status = 'failed' and not new.approved)
          or (old.status = 'running' and new.status in ('running', 'completed', 'failed'))) then
    raise exception using message = 'Questa azione non può più essere modificata.', errcode = '42501';
  end if;
  if new.status <> 'running' and old.status = 'running' then
    new.claim_token := null;
  end if;
  return new;
end
$$;
