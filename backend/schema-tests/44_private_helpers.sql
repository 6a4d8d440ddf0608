-- The helpers that answer for any user are not the API roles' to call, and
-- no policy those roles meet calls them: the runner grants still admit a
-- fellow member and refuse a stranger.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'carol');

select tests.refused('alice', q, '42501', 'permission denied for function ' || fn, 'alice cannot call ' || fn)
from (values
  ('is_approved', $$select private.is_approved(tests.uid('carol'))$$),
  ('shares_account_with', $$select private.shares_account_with(tests.uid('carol'))$$)
) as t(fn, q);

select is(has_function_privilege(role, fn, 'execute'), false, role || ' may not execute ' || fn)
from unnest(array['anon', 'authenticated']) as role,
     unnest(array['private.is_approved(uuid)', 'private.shares_account_with(uuid)']) as fn;

-- Policies run as the caller: none of them may name the helpers.
select is((select count(*)::int from pg_policies
           where coalesce(qual, '') || coalesce(with_check, '') ~ 'private\.(is_approved|shares_account_with)\('),
          0, 'no policy calls is_approved or shares_account_with');

select tests.allowed('alice', $$insert into desktop_run_grants (grantee_id) values (tests.uid('bob'))$$,
  'alice grants her computer to bob, who shares her account');
select tests.refused('alice', $$insert into desktop_run_grants (grantee_id) values (tests.uid('carol'))$$,
  '42501', 'new row violates row-level security policy for table "desktop_run_grants"',
  'alice cannot grant it to carol, who does not');
select tests.refused('bob', $$insert into desktop_run_grants (owner_id, grantee_id) values (tests.uid('alice'), tests.uid('bob'))$$,
  '42501', 'new row violates row-level security policy for table "desktop_run_grants"',
  'bob cannot grant himself alice''s computer');
select is(tests.read_as('bob', $$select count(*)::text from desktop_run_grants$$), '1', 'bob sees the grant he received');

select * from finish();
rollback;
