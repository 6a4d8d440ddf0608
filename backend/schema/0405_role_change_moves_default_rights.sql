-- A member whose stored rights are exactly their old role's defaults never
-- chose anything of their own (an invitation stores the role's defaults), so
-- a role change gives them the new role's defaults; a list the owner picked
-- by hand stays as it is.

create or replace function public.set_account_member_role(p_user_id uuid, p_role text) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  target public.account_members := private.require_owner_acting_on(p_user_id);
  held_defaults boolean;
begin
  if p_role is null or p_role not in ('member', 'manager') then
    raise exception 'Ruolo non valido.' using errcode = 'P0001';
  end if;
  held_defaults := target.permissions is null
    or (select coalesce(array_agg(p order by p), '{}') from unnest(private.effective_permissions(target.role, target.permissions)) as p)
       = (select coalesce(array_agg(p order by p), '{}') from unnest(private.role_permissions(target.role)) as p);
  update public.account_members
  set role = p_role,
      permissions = case when held_defaults then null else permissions end
  where id = target.id;
end
$$;
