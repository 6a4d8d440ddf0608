-- Only an account's members may join its presence channel
-- "account-presence:<account id>" and track themselves there.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice');
select tests.new_account('Beta', 'dan');

select is(tests.may_join_channel(who, topic), allowed, who || (case when allowed then ' joins ' else ' may not join ' end) || label)
from (values
  ('alice', 'account-presence:' || tests.account('Alfa'), true, 'her account''s presence'),
  ('dan', 'account-presence:' || tests.account('Alfa'), false, 'another account''s presence'),
  ('alice', 'account-presence:not-a-uuid', false, 'a malformed topic'),
  ('alice', 'other:' || tests.account('Alfa'), false, 'another channel with the account''s id')
) as t(who, topic, allowed, label);

select is(tests.may_write_channel('alice', 'account-presence:' || tests.account('Alfa')), true, 'alice tracks herself');
select is(tests.may_write_channel('dan', 'account-presence:' || tests.account('Alfa')), false, 'dan cannot track there');

select * from finish();
rollback;
